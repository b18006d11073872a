// Starting programs and finding the launcher's own folder.
#include "backends/posix/PosixPrograms.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

}  // namespace

// The launcher never waits for what it starts. With SIGCHLD ignored the kernel reaps every
// child as it ends, so none is left as a zombie, however long the launcher sleeps in poll().
// The child gets every signal back at its default (SIGCHLD included, or an installer could not
// wait for its own children) and an empty signal mask, and none of the launcher's descriptors;
// it runs in the launcher's folder.
std::optional<TStartFailure> TPosixPrograms::Start(const TStartRequest& Request) {
  if (!ChildrenIgnored) {
    struct sigaction Ignore {};
    Ignore.sa_handler = SIG_IGN;
    Ignore.sa_flags = SA_NOCLDWAIT;
    sigemptyset(&Ignore.sa_mask);
    sigaction(SIGCHLD, &Ignore, nullptr);
    ChildrenIgnored = true;
  }

  std::string Name = Request.FileBrowser ? "xdg-open" : Request.Program;
  // Without its own folder the launcher cannot tell where the disc's programs are; the path
  // made from no folder would mislead, so the program is named by its file alone.
  if (Request.Folder.empty())
    return NotStarted(Name.substr(Name.rfind('/') + 1),
                      "cannot find the launcher's own folder: " + FolderFault);
  std::string Program = Request.Program;
  if (Request.FileBrowser) {
    // Searched here, not by the child after it has changed to the disc's folder. Without PATH,
    // the folders execvp would search.
    const char* SearchPath = std::getenv("PATH");
    const auto Found = FindOnAbsolutePath(Name, SearchPath ? SearchPath : "/bin:/usr/bin");
    if (!Found) return NotStarted(Name, "not found in any absolute folder on PATH");
    Program = *Found;
  }
  std::vector<std::string> Words = Request.Arguments;
  std::vector<char*> Argv{Name.data()};
  for (std::string& Word : Words) Argv.push_back(Word.data());
  Argv.push_back(nullptr);

  // The C libraries of older systems have no spawn actions that change the folder or close
  // descriptors (glibc 2.29 and 2.34 brought them). So the launcher works in its own folder
  // itself, where every program runs and which nothing else of it depends on, and marks its
  // descriptors to be closed on the program's start.
  if (chdir(Request.Folder.c_str()) != 0)
    return NotStarted(Name, "cannot enter " + Request.Folder + ": " + std::strerror(errno));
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
  return std::nullopt;
}

std::string TPosixPrograms::LauncherFolder() {
  const std::optional<std::string> Executable = ReadLink("/proc/self/exe");
  if (!Executable) {
    FolderFault = std::strerror(errno);
    return "";
  }
  return FolderOf(*Executable);
}

}  // namespace vcl
