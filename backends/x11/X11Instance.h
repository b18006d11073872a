// One launcher per disc on a display. The first launcher of a folder owns a selection named after
// that folder, through a window of its own that is never shown; a later one finds the owner and
// asks it, by a client message, to bring its window to the front. The server lets go of a
// selection when its owner's connection ends, so a launcher that crashed leaves no claim behind.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "backends/x11/X11WindowHints.h"

namespace vcl {

class TX11Instance {
 public:
  // The selection of the launchers of Folder.
  static std::string SelectionName(const std::string& Folder);

  // Selection: the atom of SelectionName(Folder) where it was interned already, else None.
  TX11Instance(Display* Dpy, Window Root, const std::string& Folder, Atom Selection);
  ~TX11Instance();
  TX11Instance(const TX11Instance&) = delete;
  TX11Instance& operator=(const TX11Instance&) = delete;

  // TBackend::HandOverToRunning on this display: one round trip, under a grab of the server so
  // that of two launchers started at once exactly one claims the folder. Start is the desktop's
  // start of this launcher, which ends here where it hands over.
  bool HandOver(const std::string& Folder, const TX11Startup& Start, const TX11Atoms& Atoms);
  // Whether Event was for the claim's window: a later launcher's request, which brings Front (the
  // launcher's window, or the box open over it) to the front.
  bool TakeEvent(const XEvent& Event, Window Front);

 private:
  // Asks the owner's launcher to come to the front, with the time this launcher was started;
  // false when the owner has gone meanwhile.
  bool AskOwner(Window Owner, Time Started);
  // The server's time as the claim's property changed, or CurrentTime.
  Time StartTime();

  Display* const Dpy;
  const Window Root;
  std::string Folder;
  Atom Selection;
  Window Claim = 0;
};

}  // namespace vcl
