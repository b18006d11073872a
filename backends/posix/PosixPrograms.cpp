// Starting programs, reaping them as they end, and finding the launcher's own folder.
#include "backends/posix/PosixPrograms.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/posix/LinuxProcess.h"
#include "backends/posix/PosixLoader.h"
#include "backends/posix/PosixPaths.h"

extern char** environ;

namespace vcl {
namespace {

// Every start that does not happen is told here, on standard error; the user sees it in the
// launcher's box too.
TStartFailure NotStarted(const std::string& Program, const std::string& Why) {
  std::fprintf(stderr, "veltrix: cannot start %s: %s\n", Program.c_str(), Why.c_str());
  return {Program, Why};
}

// SIGCHLD is the process's own, so one handler and one pipe serve every TPosixPrograms: the
// handler writes a byte for each child that ends, and the loop that polls the pipe's other end
// then reaps its own children by their ids, leaving any other child to whoever started it.
// (Two loops polling it at once could take each other's wake-up; a process has one.)
class TChildSignal {
 public:
  static TChildSignal& Get() {
    static TChildSignal Signal;
    return Signal;
  }
  int ReadEnd() const { return Pipe[0]; }
  void Drain() const {
    char Bytes[64];
    while (read(Pipe[0], Bytes, sizeof Bytes) > 0) {
    }
  }

 private:
  TChildSignal() {
    if (pipe(Pipe) != 0) {
      std::perror("veltrix: pipe");
      return;
    }
    for (const int End : Pipe) {
      fcntl(End, F_SETFD, FD_CLOEXEC);
      fcntl(End, F_SETFL, fcntl(End, F_GETFL) | O_NONBLOCK);
    }
    WriteEnd = Pipe[1];
    struct sigaction Action {};
    Action.sa_handler = &TChildSignal::Ended;
    // Calls the signal breaks off go on by themselves; poll() returns, as it should.
    Action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&Action.sa_mask);
    sigaction(SIGCHLD, &Action, nullptr);
  }
  static void Ended(int) {
    const int Saved = errno;
    [[maybe_unused]] const ssize_t Written = write(WriteEnd, "", 1);
    errno = Saved;
  }
  int Pipe[2] = {-1, -1};
  static inline volatile sig_atomic_t WriteEnd = -1;
};

// The file browser starts from a folder off the disc, so that it holds the disc by nothing
// but the folder it shows: the home folder, else the root.
std::string FolderOffTheDisc() {
  const char* Home = std::getenv("HOME");
  struct stat Info {};
  if (Home && Home[0] == '/' && stat(Home, &Info) == 0 && S_ISDIR(Info.st_mode)) return Home;
  return "/";
}

}  // namespace

// xdg-open's exit statuses, as its manual gives them, for a folder or a document.
std::optional<std::string> OpenerFault(int WaitStatus, bool Document) {
  const std::string Viewer = Document ? "its program" : "the file browser";
  if (WIFSIGNALED(WaitStatus))
    return Viewer + " was stopped (" + strsignal(WTERMSIG(WaitStatus)) + ")";
  if (!WIFEXITED(WaitStatus)) return std::nullopt;
  switch (WEXITSTATUS(WaitStatus)) {
    case 0:
      return std::nullopt;
    case 1:
      return std::string("xdg-open did not take the request");
    case 2:
      return Document ? "the document is not there" : "the folder is not there";
    case 3:
      return Document ? "no program for it is installed" : "no file browser is installed";
    case 4:
      return Viewer + " could not open it";
    default:
      return "xdg-open ended with status " + std::to_string(WEXITSTATUS(WaitStatus));
  }
}

TPosixPrograms::TPosixPrograms() {
  if (const auto File = LauncherFile(FolderFault)) Folder = FolderOf(*File);
}

int TPosixPrograms::ChildEvents() const {
  return Children.empty() ? -1 : TChildSignal::Get().ReadEnd();
}

std::vector<TStartFailure> TPosixPrograms::Reap() {
  TChildSignal::Get().Drain();
  std::vector<TStartFailure> Untold;
  for (auto Child = Children.begin(); Child != Children.end();) {
    int Status = 0;
    const pid_t Ended = waitpid(Child->Pid, &Status, WNOHANG);
    if (Ended == 0) {
      ++Child;
      continue;
    }
    if (Ended > 0 && !Child->Opening.empty())
      if (const auto Fault = OpenerFault(Status, Child->Document)) {
        std::fprintf(stderr, "veltrix: cannot open %s: %s\n", Child->Opening.c_str(),
                     Fault->c_str());
        Untold.push_back({"xdg-open", *Fault, Child->Opening});
      }
    Child = Children.erase(Child);
  }
  return Untold;
}

// The launcher never waits for what it starts: each child is reaped as it ends (the backend's
// loop polls ChildEvents and calls Reap), so none is left as a zombie. The child gets every signal
// back at its default (SIGCHLD included, or an installer could not wait for its own children) and
// an empty signal mask, and none of the launcher's descriptors; a program runs in the launcher's
// folder, the file browser off the disc.
std::optional<TStartFailure> TPosixPrograms::Start(const TStartRequest& Request) {
  TChildSignal::Get();  // before the first child can end

  // The file browser and a document are opened by the desktop's own opener.
  const bool Opener = Request.FileBrowser || Request.Document;
  std::string Name = Opener ? "xdg-open" : Request.Program;
  // Without its own folder the launcher cannot tell where the disc's programs are; the path
  // made from no folder would mislead, so the program is named by its file alone.
  if (Request.Folder.empty())
    return NotStarted(Name.substr(Name.rfind('/') + 1),
                      "cannot find the launcher's own folder: " + FolderFault);
  std::string Program = Request.Program;
  std::vector<std::string> Words{Name};  // the program's arguments, from argv[0] on
  std::string WorkFolder = Request.Folder;
  std::string Opening;
  // The opener starts whatever it is given and says nothing here of a document that is not
  // there: the launcher looks first, so that the user hears of it as of a program.
  if (Request.Document && access(Request.Program.c_str(), R_OK) != 0) {
    const std::string Why = std::strerror(errno);
    std::fprintf(stderr, "veltrix: cannot open %s: %s\n", Request.Program.c_str(), Why.c_str());
    return TStartFailure{Request.Program, Why, Request.Program};
  }
  if (Opener) {
    // Searched here, not by the child after it has changed folder. Without PATH, the folders
    // execvp would search.
    const char* SearchPath = std::getenv("PATH");
    const auto Found = FindOnAbsolutePath(Name, SearchPath ? SearchPath : "/bin:/usr/bin");
    if (!Found) return NotStarted(Name, "not found in any absolute folder on PATH");
    Program = *Found;
    // The folder by its whole path, as the browser runs elsewhere; with none, the disc's. A
    // document is given by its whole path already.
    for (const std::string& Argument : Request.Arguments)
      Words.push_back(WholePath(Request.Folder, Argument));
    if (Request.Document) Words.push_back(Request.Program);
    if (Words.size() == 1) Words.push_back(Request.Folder);
    Opening = Words[1];
    WorkFolder = FolderOffTheDisc();
  } else {
    TRunPlan Plan = PlanRun(Program);
    if (!Plan.Refusal.empty()) return NotStarted(Name, Plan.Refusal);
    if (!Plan.Through.empty()) {
      // The loader or interpreter runs, the program's path its argument.
      Words = std::move(Plan.Through);
      Words.push_back(Program);
      Program = Words.front();
    }
    Words.insert(Words.end(), Request.Arguments.begin(), Request.Arguments.end());
  }
  std::vector<char*> Argv;
  for (std::string& Word : Words) Argv.push_back(Word.data());
  Argv.push_back(nullptr);

  // The C libraries of older systems have no spawn actions that change the folder or close
  // descriptors (glibc 2.29 and 2.34 brought them). So the launcher changes its own working
  // folder, which nothing else of it depends on, and marks its descriptors to be closed on the
  // program's start.
  if (chdir(WorkFolder.c_str()) != 0)
    return NotStarted(Name, "cannot enter " + WorkFolder + ": " + std::strerror(errno));
  if (const auto Fault = CloseOnExecFrom(STDERR_FILENO + 1)) return NotStarted(Name, *Fault);

  posix_spawnattr_t Attrs;
  posix_spawnattr_init(&Attrs);
  sigset_t Signals;
  sigemptyset(&Signals);
  posix_spawnattr_setsigmask(&Attrs, &Signals);
  sigfillset(&Signals);
  posix_spawnattr_setsigdefault(&Attrs, &Signals);
  posix_spawnattr_setflags(&Attrs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t Child = 0;
  const int Error = posix_spawn(&Child, Program.c_str(), nullptr, &Attrs, Argv.data(), environ);
  posix_spawnattr_destroy(&Attrs);
  if (Error) return NotStarted(Name, std::strerror(Error));
  Children.push_back({Child, Opening, Request.Document});
  return std::nullopt;
}

}  // namespace vcl
