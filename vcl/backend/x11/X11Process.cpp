// Starting programs and finding the launcher's own folder.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "vcl/backend/x11/X11Backend.h"

extern char** environ;

namespace vcl {

// The launcher never waits for what it starts. With SIGCHLD ignored the kernel reaps every
// child as it ends, so none is left as a zombie, however long the launcher sleeps in poll().
// The child gets every signal back at its default (SIGCHLD included, or an installer could not
// wait for its own children) and an empty signal mask, and none of the launcher's descriptors.
void TX11Backend::StartProgram(const TStartRequest& Request) {
  if (!ChildrenIgnored) {
    struct sigaction Ignore {};
    Ignore.sa_handler = SIG_IGN;
    Ignore.sa_flags = SA_NOCLDWAIT;
    sigemptyset(&Ignore.sa_mask);
    sigaction(SIGCHLD, &Ignore, nullptr);
    ChildrenIgnored = true;
  }

  std::string Program = Request.FileBrowser ? "xdg-open" : Request.Program;
  std::vector<std::string> Words = Request.Arguments;
  std::vector<char*> Argv{Program.data()};
  for (std::string& Word : Words) Argv.push_back(Word.data());
  Argv.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (!Request.Folder.empty())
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
  // The file browser is looked up on PATH; a program from the disc is run by its full path.
  const int Error =
      Request.FileBrowser
          ? posix_spawnp(&Child, Program.c_str(), &Actions, &Attrs, Argv.data(), environ)
          : posix_spawn(&Child, Program.c_str(), &Actions, &Attrs, Argv.data(), environ);
  posix_spawnattr_destroy(&Attrs);
  posix_spawn_file_actions_destroy(&Actions);
  if (Error)
    std::fprintf(stderr, "veltrix: cannot start %s: %s\n", Program.c_str(), std::strerror(Error));
}

std::string TX11Backend::LauncherFolder() {
  char Path[PATH_MAX];
  const ssize_t Length = readlink("/proc/self/exe", Path, sizeof Path - 1);
  if (Length <= 0) return ".";
  std::string Folder(Path, static_cast<size_t>(Length));
  return Folder.substr(0, Folder.rfind('/'));
}

}  // namespace vcl
