// The Linux backend's start-up pieces that need no display: the launcher's folder and the file
// browser's program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "backends/posix/LinuxProcess.h"
#include "backends/posix/PosixPaths.h"
#include "vcl/Launch.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

// A temporary folder of its own, removed with everything in it; the test runs inside it.
class TempFolder {
 public:
  TempFolder() {
    std::string Template = (fs::temp_directory_path() / "veltrix-x11-XXXXXX").string();
    Path = mkdtemp(Template.data());
    Before = fs::current_path();
    fs::current_path(Path);
  }
  ~TempFolder() {
    fs::current_path(Before);
    fs::remove_all(Path);
  }
  fs::path Path;

 private:
  fs::path Before;
};

void WriteProgram(const fs::path& File, fs::perms Mode = fs::perms::owner_all) {
  if (File.has_parent_path()) fs::create_directories(File.parent_path());
  std::ofstream(File) << "#!/bin/sh\n";
  fs::permissions(File, Mode);
}

}  // namespace

// The working folder of every program is the launcher's folder, the root included.
TEST(LauncherFolder, IsTheExecutablesFolderAndTheRootIsSlash) {
  EXPECT_EQ(FolderOf("/media/disc/veltrix"), "/media/disc");
  EXPECT_EQ(FolderOf("/media/veltrix"), "/media");
  EXPECT_EQ(FolderOf("/veltrix"), "/");

  const auto AtRoot =
      ResolveCommandLine(".\\USB Driver\\installDriver.exe", FolderOf("/veltrix"), '/');
  ASSERT_TRUE(AtRoot);
  EXPECT_EQ(AtRoot->Program, "/USB Driver/installDriver.exe");
  EXPECT_EQ(AtRoot->Folder, "/");
}

// The file browser runs off the disc, so the folder it opens goes to it by its whole path.
TEST(FileBrowser, FoldersAreHandedOverByTheirWholePath) {
  const std::pair<const char*, const char*> Cases[] = {
      {"./", "/media/disc"},
      {".", "/media/disc"},
      {"", "/media/disc"},
      {"Extras", "/media/disc/Extras"},
      {"./Extras//Maps/./", "/media/disc/Extras/Maps"},
      {"--help", "/media/disc/--help"},
      {"/elsewhere", "/elsewhere"},
  };
  for (const auto& [Argument, Whole] : Cases)
    EXPECT_EQ(WholePath("/media/disc", Argument), Whole) << Argument;
  EXPECT_EQ(WholePath("/", "./Extras"), "/Extras");
  EXPECT_EQ(WholePath("/media/DISC\n", "./"), "/media/DISC\n");
}

TEST(LauncherFolder, LinksAreReadWholeWhateverTheirLength) {
  TempFolder Temp;
  const std::string Long = "/" + std::string(3000, 'd') + "/veltrix";
  fs::create_symlink(Long, "long");
  EXPECT_EQ(ReadLink("long"), Long);

  errno = 0;
  EXPECT_FALSE(ReadLink("missing"));
  EXPECT_EQ(errno, ENOENT);
}

// "." and empty entries would be taken against the disc's folder, where the opener runs; only
// an absolute folder's executable file is chosen.
TEST(FileBrowser, OnlyAbsoluteFoldersOnPathAreSearched) {
  TempFolder Temp;
  const fs::path Bin = Temp.Path / "bin";
  WriteProgram("xdg-open");      // in the current folder
  WriteProgram("rel/xdg-open");  // under a relative entry
  WriteProgram(Bin / "xdg-open");
  WriteProgram(Temp.Path / "text/xdg-open", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(Temp.Path / "folder/xdg-open");

  struct TCase {
    std::string SearchPath;
    std::optional<std::string> Found;
  };
  const std::string Abs = Temp.Path.string();
  const TCase Cases[] = {
      {".:" + Bin.string(), (Bin / "xdg-open").string()},
      {":" + Bin.string(), (Bin / "xdg-open").string()},
      {"rel::" + Bin.string() + ":", (Bin / "xdg-open").string()},
      {Abs + "/text:" + Abs + "/folder:" + Abs + "/none:" + Bin.string(),
       (Bin / "xdg-open").string()},
      {".::rel:", std::nullopt},
      {"", std::nullopt},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(FindOnAbsolutePath("xdg-open", C.SearchPath), C.Found) << C.SearchPath;
}

// A program started inherits no descriptor of the launcher's above the three standard ones.
TEST(Descriptors, FromTheFirstOnAllAreClosedOnExec) {
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  ASSERT_LT(Pipe[0], Pipe[1]);
  const auto ClosedOnExec = [](int Descriptor) { return fcntl(Descriptor, F_GETFD) & FD_CLOEXEC; };
  ASSERT_FALSE(ClosedOnExec(Pipe[0]));
  ASSERT_FALSE(ClosedOnExec(Pipe[1]));

  EXPECT_EQ(CloseOnExecFrom(Pipe[1]), std::nullopt);
  EXPECT_FALSE(ClosedOnExec(Pipe[0]));
  EXPECT_TRUE(ClosedOnExec(Pipe[1]));
  close(Pipe[0]);
  close(Pipe[1]);
}
