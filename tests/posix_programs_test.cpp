// Starting programs on Linux for real: a program that lost its run bit goes through its loader
// or its interpreter or is refused with the reason, and the file browser's opener is reaped and
// its failure told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/posix/PosixLoader.h"
#include "backends/posix/PosixPrograms.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

constexpr auto kReadable = fs::perms::owner_read | fs::perms::owner_write;
constexpr auto kRunnable = fs::perms::owner_all;

// A folder of its own, removed with everything in it; HOME, PATH and the working folder come
// back as they were.
class TempFolder {
 public:
  TempFolder() {
    std::string Template = (fs::temp_directory_path() / "veltrix-run-XXXXXX").string();
    Path = mkdtemp(Template.data());
    Before = fs::current_path();
    for (const char* Name : {"HOME", "PATH"})
      if (const char* Value = std::getenv(Name)) Saved.emplace_back(Name, Value);
  }
  ~TempFolder() {
    fs::current_path(Before);
    for (const auto& [Name, Value] : Saved) setenv(Name.c_str(), Value.c_str(), 1);
    fs::remove_all(Path);
  }
  fs::path Path;

 private:
  fs::path Before;
  std::vector<std::pair<std::string, std::string>> Saved;
};

void Write(const fs::path& File, const std::string& Content, fs::perms Mode) {
  fs::create_directories(File.parent_path());
  std::ofstream(File, std::ios::binary) << Content;
  fs::permissions(File, Mode);
}

std::string Read(const fs::path& File) {
  std::ostringstream Text;
  Text << std::ifstream(File).rdbuf();
  return Text.str();
}

// The first 64 bytes of an x86-64 ELF program with one program header, a PT_INTERP naming
// Loader; with no Loader, no program headers at all, as a static program has none that names one.
std::string ElfWithLoader(const std::string& Loader) {
  std::string File = std::string("\x7f") + "ELF\x02\x01\x01";  // 64-bit, little-endian
  File.resize(64, '\0');
  File[16] = 2;  // ET_EXEC
  if (Loader.empty()) return File;
  File[32] = 64;  // e_phoff
  File[54] = 56;  // e_phentsize
  File[56] = 1;   // e_phnum
  std::string Header(56, '\0');
  Header[0] = 3;                                      // PT_INTERP
  Header[8] = 64 + 56;                                // p_offset
  Header[32] = static_cast<char>(Loader.size() + 1);  // p_filesz
  return File + Header + Loader + '\0';
}

// Waits for the programs' news, as a backend's loop does, and returns what Reap tells.
std::vector<TStartFailure> ReapWhenEnded(TPosixPrograms& Programs) {
  std::vector<TStartFailure> Told;
  for (int Round = 0; Round < 100 && Programs.ChildEvents() >= 0; ++Round) {
    pollfd Wait{Programs.ChildEvents(), POLLIN, 0};
    poll(&Wait, 1, 100);
    for (TStartFailure& Failure : Programs.Reap()) Told.push_back(std::move(Failure));
  }
  return Told;
}

TStartRequest Browse(const std::string& Folder, std::vector<std::string> Arguments) {
  TStartRequest Request;
  Request.Program = "explorer.exe";
  Request.Arguments = std::move(Arguments);
  Request.Folder = Folder;
  Request.FileBrowser = true;
  return Request;
}

}  // namespace

// What the kernel would run a program with, where the program has lost its run bit.
TEST(RunBit, AProgramWithoutItIsRunThroughWhatWouldRunItOrRefused) {
  TempFolder Temp;
  const std::string True = fs::canonical("/bin/true").string();
  int Descriptor = open(True.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(Descriptor, 0);
  const std::optional<std::string> SystemLoader = ElfInterpreter(Descriptor);
  close(Descriptor);
  ASSERT_TRUE(SystemLoader);

  struct TCase {
    const char* Name;
    std::string Content;
    fs::perms Mode;
    std::vector<std::string> Through;
    std::string Refusal;  // a part of it
  };
  std::ifstream Source(True, std::ios::binary);
  const std::string Program((std::istreambuf_iterator<char>(Source)), {});
  const TCase Cases[] = {
      {"program", Program, kRunnable, {}, ""},
      {"showexec", Program, kReadable, {*SystemLoader}, ""},
      {"static", ElfWithLoader(""), kReadable, {}, "a statically linked program cannot"},
      {"foreign",
       ElfWithLoader("/lib/ld-veltrix-none.so.1"),
       kReadable,
       {},
       "the loader it names (/lib/ld-veltrix-none.so.1) is not on this system"},
      {"script", "#!/bin/sh -e \nexit 0\n", kReadable, {"/bin/sh", "-e"}, ""},
      {"no-shell",
       "#! /bin/veltrix-none\n",
       kReadable,
       {},
       "the interpreter it names (/bin/veltrix-none) is not on this system"},
      {"text", "read me\n", kReadable, {}, "neither a program nor a script"},
  };
  for (const TCase& C : Cases) {
    const fs::path File = Temp.Path / C.Name;
    Write(File, C.Content, C.Mode);
    const TRunPlan Plan = PlanRun(File.string());
    EXPECT_EQ(Plan.Through, C.Through) << C.Name;
    if (C.Refusal.empty())
      EXPECT_EQ(Plan.Refusal, "") << C.Name;
    else
      EXPECT_NE(Plan.Refusal.find(C.Refusal), std::string::npos) << C.Name << ": " << Plan.Refusal;
  }
}

// A file system mounted noexec lets nothing run, whatever its run bits say.
TEST(RunBit, NothingOnANoexecMountIsRun) {
  TempFolder Temp;
  const fs::path Mount = Temp.Path / "stick";
  fs::create_directories(Mount);
  if (geteuid() != 0 || mount("none", Mount.c_str(), "tmpfs", MS_NOEXEC, nullptr) != 0)
    GTEST_SKIP() << "needs root, to mount a file system noexec";
  Write(Mount / "setup", "#!/bin/sh\n", kReadable);
  Write(Mount / "install", "#!/bin/sh\n", kRunnable);
  for (const char* Name : {"setup", "install"})
    EXPECT_EQ(PlanRun((Mount / Name).string()).Refusal,
              "the file system it is on is mounted noexec, which lets no program on it run")
        << Name;
  TPosixPrograms Programs;
  TStartRequest Request;
  Request.Program = (Mount / "install").string();
  Request.Folder = Mount.string();
  const auto Failure = Programs.Start(Request);
  ASSERT_TRUE(Failure);
  EXPECT_NE(Failure->Reason.find("noexec"), std::string::npos) << Failure->Reason;
  umount(Mount.c_str());
}

// A program that lost its run bit starts all the same, with its arguments, in its folder.
TEST(RunBit, AScriptWithoutItStarts) {
  TempFolder Temp;
  const fs::path Disc = Temp.Path / "disc";
  Write(Disc / "setup", "#!/bin/sh\necho \"$0 $(pwd) $*\" >\"$(dirname \"$0\")/../ran\"\n",
        kReadable);
  TPosixPrograms Programs;
  TStartRequest Request;
  Request.Program = (Disc / "setup").string();
  Request.Arguments = {"--quiet"};
  Request.Folder = Disc.string();
  EXPECT_EQ(Programs.Start(Request), std::nullopt);
  EXPECT_TRUE(ReapWhenEnded(Programs).empty());
  EXPECT_EQ(Read(Temp.Path / "ran"),
            Request.Program + " " + fs::canonical(Disc).string() + " --quiet\n");
}

// The opener runs from the home folder (else the root), is handed the disc's folder by its whole
// path, and is reaped as it ends; where it could not open the folder, that is told once.
TEST(FileBrowser, TheOpenerRunsOffTheDiscAndItsFailureIsTold) {
  TempFolder Temp;
  const fs::path Bin = Temp.Path / "bin", Home = Temp.Path / "home", Disc = Temp.Path / "disc";
  fs::create_directories(Home);
  fs::create_directories(Disc);
  const fs::path Log = Temp.Path / "opened";
  Write(Bin / "xdg-open",
        "#!/bin/sh\necho \"$(pwd) $*\" >>\"" + Log.string() + "\"\n[ \"$1\" = \"" + Disc.string() +
            "\" ] && exit 0\nexit 3\n",
        kRunnable);
  setenv("PATH", Bin.c_str(), 1);

  struct TCase {
    const char* Home;  // nullptr: no HOME
    std::vector<std::string> Arguments;
    std::string Ran;  // the folder it ran in and its arguments
    std::optional<std::string> Told;
  };
  const std::string D = Disc.string();
  const TCase Cases[] = {
      {Home.c_str(), {"./"}, Home.string() + " " + D, std::nullopt},
      {nullptr, {}, "/ " + D, std::nullopt},
      {"relative", {"./Extras"}, "/ " + D + "/Extras", "no file browser is installed"},
  };
  TPosixPrograms Programs;
  for (const TCase& C : Cases) {
    fs::remove(Log);
    if (C.Home)
      setenv("HOME", C.Home, 1);
    else
      unsetenv("HOME");
    ASSERT_EQ(Programs.Start(Browse(D, C.Arguments)), std::nullopt);
    const std::vector<TStartFailure> Told = ReapWhenEnded(Programs);
    EXPECT_EQ(Read(Log), C.Ran + "\n");
    ASSERT_EQ(Told.size(), C.Told ? 1u : 0u) << C.Ran;
    if (C.Told) {
      EXPECT_EQ(Told[0].Reason, *C.Told);
      EXPECT_EQ(Told[0].Opening, D + "/Extras");
    }
  }
  EXPECT_EQ(Programs.ChildEvents(), -1);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
}

TEST(FileBrowser, TheOpenersStatusSaysWhy) {
  const std::pair<int, std::optional<std::string>> Cases[] = {
      {0, std::nullopt},
      {1 << 8, "xdg-open did not take the request"},
      {2 << 8, "the folder is not there"},
      {3 << 8, "no file browser is installed"},
      {4 << 8, "the file browser could not open it"},
      {9 << 8, "xdg-open ended with status 9"},
      {SIGKILL, "the file browser was stopped (Killed)"},
  };
  for (const auto& [Status, Why] : Cases) EXPECT_EQ(OpenerFault(Status), Why) << Status;
}
