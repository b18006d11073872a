// The window's accessible tree on the desktop's accessibility bus (AT-SPI), through the ATK
// bridge. The bridge and the libraries under it are loaded when the window starts it, so that the
// program needs none of them to run; without a bus, nothing is loaded at all.
#pragma once

#include <X11/Xlib.h>
#include <poll.h>

#include <functional>
#include <memory>
#include <vector>

#include "backends/x11/X11Dialog.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TX11Accessible {
 public:
  virtual ~TX11Accessible() = default;

  // Puts Tree, in a window of ClientSize, active (with the keyboard's focus) or not, on the
  // desktop's accessibility bus once it is found (TAccessibilityBus), which may be later.
  // Returns null, quietly, where no bus is named and no session bus runs, or when the program
  // was built without the bridge. Origin gives the client area's place on the screen, as it is
  // now; Modal whether a modal box is open, during which the buttons take no action.
  static std::unique_ptr<TX11Accessible> Start(Display* Dpy, TAccessibleTree& Tree,
                                               TSize ClientSize, bool Active,
                                               std::function<TPoint()> Origin,
                                               std::function<bool()> Modal);

  // The tree goes (the window closed): the objects on the bus stay, empty.
  virtual void TreeGone() = 0;
  // The window took the keyboard's focus, or lost it.
  virtual void WindowActive(bool Active) = 0;
  // Announces what changed about the tree since the last call.
  virtual void Changed(int Child, TAccessibleChange Change) = 0;
  // The message box open over the window, or null: told as one opens or closes and after each
  // of its events, it is a second window of the application, and what changed is announced.
  virtual void BoxChanged(TX11BoxView* Box) = 0;

  // The bridge's own connections are waited on with the window's: Prepare adds their
  // descriptors to Fds and shortens TimeoutMs as they ask; after the poll, Dispatch gets the
  // same descriptors, from the first one Prepare added, with their results.
  virtual void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) = 0;
  virtual void Dispatch(const pollfd* Fds) = 0;
};

}  // namespace vcl
