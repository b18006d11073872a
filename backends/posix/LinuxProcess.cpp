#include "backends/posix/LinuxProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "backends/posix/PosixPaths.h"

namespace vcl {

// Started through the dynamic loader (autorun.sh does so where the launcher has lost its run
// bit), the kernel ran the loader and loaded no interpreter for it (AT_BASE is 0): then the
// launcher is the file the loader was given, argv[0] as the loader leaves it, taken against the
// folder the launcher started in.
std::optional<std::string> LauncherFile(std::string& Fault) {
  if (getauxval(AT_BASE) == 0 && program_invocation_name && *program_invocation_name) {
    if (char* Resolved = realpath(program_invocation_name, nullptr)) {
      std::string File = Resolved;
      std::free(Resolved);
      return File;
    }
  } else if (auto Executable = ReadLink("/proc/self/exe")) {
    return Executable;
  }
  Fault = std::strerror(errno);
  return std::nullopt;
}

// close_range with CLOSE_RANGE_CLOEXEC (Linux 5.11) marks them all in one call; older kernels
// refuse it (ENOSYS, or EINVAL for the flag), and their descriptors are listed and marked one by
// one. Called by number, as the C libraries before 2.34 have no close_range.
#ifndef SYS_close_range
#define SYS_close_range 436  // on x86-64 and arm64 alike
#endif
constexpr unsigned kCloseRangeCloexec = 1u << 2;

std::optional<std::string> CloseOnExecFrom(int First) {
  if (syscall(SYS_close_range, static_cast<unsigned>(First), ~0u, kCloseRangeCloexec) == 0)
    return std::nullopt;
  DIR* Open = opendir("/proc/self/fd");
  if (!Open) return std::string("cannot list the launcher's descriptors: ") + std::strerror(errno);
  while (const dirent* Entry = readdir(Open)) {
    char* End = nullptr;
    const long Descriptor = std::strtol(Entry->d_name, &End, 10);
    if (End == Entry->d_name || *End != '\0' || Descriptor < First || Descriptor == dirfd(Open))
      continue;
    const int Flags = fcntl(static_cast<int>(Descriptor), F_GETFD);
    if (Flags >= 0 && !(Flags & FD_CLOEXEC))
      fcntl(static_cast<int>(Descriptor), F_SETFD, Flags | FD_CLOEXEC);
  }
  closedir(Open);
  return std::nullopt;
}

}  // namespace vcl
