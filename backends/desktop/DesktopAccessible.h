// The window's accessible tree on the desktop's accessibility bus (AT-SPI), through the ATK
// bridge. The bridge and the libraries under it are loaded when the window starts it, so that the
// program needs none of them to run; without a bus, nothing is loaded at all. No window system
// is known here: the backend tells where its windows are, and where the bus is named on its
// display.
#pragma once

#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/AccessibleWindow.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TDesktopAccessible {
 public:
  virtual ~TDesktopAccessible() = default;

  // Puts Tree, active (with the keyboard's focus) or not, on the desktop's accessibility bus
  // once it is found (TAccessibilityBus), which may be later. Returns null, quietly, where no
  // bus is named and no session bus runs, or when the program was built without the bridge.
  // Place gives the window's client area as it is now; Modal whether a modal box is open, during
  // which the buttons take no action; DisplayBus, if any, the bus's address as the window
  // system's display names it, asked only where the environment names none.
  static std::unique_ptr<TDesktopAccessible> Start(TAccessibleTree& Tree, bool Active,
                                                   std::function<TWindowPlace()> Place,
                                                   std::function<bool()> Modal,
                                                   std::function<std::string()> DisplayBus);

  // The tree goes (the window closed): the objects on the bus stay, empty.
  virtual void TreeGone() = 0;
  // The window took the keyboard's focus, or lost it.
  virtual void WindowActive(bool Active) = 0;
  // Announces what changed about the tree since the last call.
  virtual void Changed(int Child, TAccessibleChange Change) = 0;
  // The message box open over the window, or null: told as one opens or closes and after each
  // of its events, it is a second window of the application, and what changed is announced.
  virtual void BoxChanged(TAccessibleBox* Box) = 0;

  // The bridge's own connections are waited on with the window's: Prepare adds their
  // descriptors to Fds and shortens TimeoutMs as they ask; after the poll, Dispatch gets the
  // same descriptors, from the first one Prepare added, with their results.
  virtual void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) = 0;
  virtual void Dispatch(const pollfd* Fds) = 0;
};

}  // namespace vcl
