// The one rule that turns a command line into a program to start.
#include "vcl/Launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vcl;

TEST(SplitCommandLine, ProgramRunsToTheFirstExeWord) {
  struct TCase {
    const char* Line;
    const char* Program;
    const char* Parameters;
    std::vector<std::string> Arguments;
  };
  const TCase Cases[] = {
      {".\\Tovarin Navigator\\Tovarin-Nav.exe", ".\\Tovarin Navigator\\Tovarin-Nav.exe", "", {}},
      {"explorer.exe .\\", "explorer.exe", ".\\", {".\\"}},
      {"  My App\\Run.EXE  /S  x.exe ", "My App\\Run.EXE", "/S  x.exe", {"/S", "x.exe"}},
      {"\"C:\\Program Files\\Setup.exe\" /quiet",
       "C:\\Program Files\\Setup.exe",
       "/quiet",
       {"/quiet"}},
      {"setup.exe -d \"two words\" last",
       "setup.exe",
       "-d \"two words\" last",
       {"-d", "two words", "last"}},
      {"tool one two", "tool", "one two", {"one", "two"}},  // no .exe: the first word
      {"a.exec b.exe", "a.exec b.exe", "", {}},
      {"", "", "", {}},
      {"   ", "", "", {}},
  };
  for (const TCase& C : Cases) {
    const TCommandLine Got = SplitCommandLine(C.Line);
    EXPECT_EQ(Got.Program, C.Program) << C.Line;
    EXPECT_EQ(Got.Parameters, C.Parameters) << C.Line;
    EXPECT_EQ(Got.Arguments, C.Arguments) << C.Line;
  }
}

TEST(ResolveCommandLine, RelativePathsMeanTheLaunchersFolder) {
  struct TCase {
    const char* Line;
    const char* Folder;
    char Delimiter;
    const char* Program;
    std::vector<std::string> Arguments;
    bool FileBrowser;
  };
  const TCase Cases[] = {
      {".\\USB Driver\\installDriver.exe",
       "/media/disc",
       '/',
       "/media/disc/USB Driver/installDriver.exe",
       {},
       false},
      {".\\USB Driver\\installDriver.exe",
       "D:",
       '\\',
       "D:\\USB Driver\\installDriver.exe",
       {},
       false},
      {"Setup\\go.exe /S", "D:\\", '\\', "D:\\Setup\\go.exe", {"/S"}, false},
      {"C:\\Tools\\x.exe a\\b", "D:", '\\', "C:\\Tools\\x.exe", {"a\\b"}, false},
      {"/opt/x.exe a\\b", "/disc", '/', "/opt/x.exe", {"a/b"}, false},
      {"explorer.exe .\\", "/disc", '/', "explorer.exe", {"./"}, true},
      {"EXPLORER.EXE .\\", "D:", '\\', "explorer.exe", {".\\"}, true},
      {".\\explorer.exe", "D:", '\\', "D:\\explorer.exe", {}, false},  // a file on the disc, not
                                                                       // the browser
  };
  for (const TCase& C : Cases) {
    const auto Got = ResolveCommandLine(C.Line, C.Folder, C.Delimiter);
    ASSERT_TRUE(Got) << C.Line;
    EXPECT_EQ(Got->Program, C.Program) << C.Line;
    EXPECT_EQ(Got->Arguments, C.Arguments) << C.Line;
    EXPECT_EQ(Got->Folder, C.Folder) << C.Line;
    EXPECT_EQ(Got->FileBrowser, C.FileBrowser) << C.Line;
  }
  EXPECT_FALSE(ResolveCommandLine("", "/disc", '/'));
}

// Whatever lies in the current directory, and whichever prefix of the line names a file there,
// the program is the one in the launcher's folder.
TEST(ResolveCommandLine, FilesPlantedInTheCurrentDirectoryAreNeverChosen) {
  namespace fs = std::filesystem;
  const fs::path Planted = fs::temp_directory_path() / "veltrix-planted";
  fs::create_directories(Planted / "Tovarin Navigator");
  for (const char* Name : {"Tovarin", "Tovarin Navigator/Tovarin-Nav.exe", "Tovarin.exe"})
    std::ofstream(Planted / Name) << "#!/bin/sh\n";
  const fs::path Before = fs::current_path();
  fs::current_path(Planted);

  const auto Got = ResolveCommandLine(".\\Tovarin Navigator\\Tovarin-Nav.exe", "/media/disc", '/');
  const auto Unquoted =
      ResolveCommandLine("Tovarin Navigator\\Tovarin-Nav.exe", "/media/disc", '/');
  fs::current_path(Before);
  fs::remove_all(Planted);

  ASSERT_TRUE(Got && Unquoted);
  EXPECT_EQ(Got->Program, "/media/disc/Tovarin Navigator/Tovarin-Nav.exe");
  EXPECT_EQ(Unquoted->Program, "/media/disc/Tovarin Navigator/Tovarin-Nav.exe");
  EXPECT_EQ(Got->Folder, "/media/disc");
}
