// Starting programs on a Unix system with posix_spawn, from the launcher's own folder; any
// backend of a Unix window system starts the disc's programs through this.
#pragma once

#include <optional>
#include <string>

#include "vcl/backend/Backend.h"

namespace vcl {

class TPosixPrograms {
 public:
  // Starts the program, or the file browser (xdg-open from PATH), and never waits for it; a
  // start that does not happen is said on standard error too.
  std::optional<TStartFailure> Start(const TStartRequest& Request);
  // The folder that holds the launcher's executable; empty when it cannot be found, and a later
  // start then says why.
  std::string LauncherFolder();

 private:
  bool ChildrenIgnored = false;  // SIGCHLD is set to reap every child by itself
  std::string FolderFault;       // why LauncherFolder() found none
};

}  // namespace vcl
