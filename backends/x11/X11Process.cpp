// Starting programs and finding the launcher's own folder.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/posix/PosixPaths.h"
#include "backends/x11/X11Backend.h"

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
// wait for its own children) and an empty signal mask, and none of the launcher's descriptors.
std::optional<TStartFailure> TX11Backend::StartProgram(const TStartRequest& Request) {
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

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addchdir_np(&Actions, Request.Folder.c_str());
  posix_spawn_file_actions_addclosefrom_np(&Actions, STDERR_FILENO + 1);

  posix_spawnattr_t Attrs;
  posix_spawnattr_init(&Attrs);
  sigset_t Signals;
  sigemptyset(&Signals);
  posix_spawnattr_setsigmask(&Attrs, &Signals);
  sigfillset(&Signals);
  posix_spawnattr_setsigdefault(&Attrs, &Signals);
  posix_spawnattr_setflags(&Attrs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t Child = 0;
  const int Error = posix_spawn(&Child, Program.c_str(), &Actions, &Attrs, Argv.data(), environ);
  posix_spawnattr_destroy(&Attrs);
  posix_spawn_file_actions_destroy(&Actions);
  if (Error) return NotStarted(Name, std::strerror(Error));
  return std::nullopt;
}

std::string TX11Backend::LauncherFolder() {
  const std::optional<std::string> Executable = ReadLink("/proc/self/exe");
  if (!Executable) {
    FolderFault = std::strerror(errno);
    return "";
  }
  return FolderOf(*Executable);
}

}  // namespace vcl
