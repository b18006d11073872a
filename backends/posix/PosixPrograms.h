// Starting programs on a Unix system with posix_spawn, from the launcher's own folder; any
// backend of a Unix window system starts the disc's programs through this.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "vcl/backend/Backend.h"

namespace vcl {

class TPosixPrograms {
 public:
  // Finds the launcher's own folder now, before anything changes the working folder.
  TPosixPrograms();

  // Starts the program, or the file browser or a document's program (xdg-open from PATH, off
  // the disc), and never waits for it; a start that does not happen is said on standard error
  // too.
  std::optional<TStartFailure> Start(const TStartRequest& Request);
  // The folder that holds the launcher's executable; empty when it cannot be found, and a later
  // start then says why.
  std::string LauncherFolder() const { return Folder; }

  // Readable when a program started here may have ended: a backend polls it with its window's
  // connection and then calls Reap. -1 before the first start.
  int ChildEvents() const;
  // Collects every program started here that has ended, without waiting, so that none is left
  // as a zombie; returns what the user is still to be told of: a file browser's opener that
  // could not open the folder.
  std::vector<TStartFailure> Reap();

 private:
  struct TChild {
    pid_t Pid;
    std::string Opening;  // the folder or document handed to the opener; empty for others
    bool Document = false;
  };

  std::string Folder;
  std::string FolderFault;  // why no folder was found
  std::vector<TChild> Children;
};

// Why xdg-open, ended with WaitStatus (as waitpid gives it), did not open the folder (or the
// document); nothing when it did.
std::optional<std::string> OpenerFault(int WaitStatus, bool Document = false);

}  // namespace vcl
