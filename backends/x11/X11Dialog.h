// The modal dialog the core's message box is shown in: a window over the launcher, owned by it,
// that hands the core its events and shows the frame the core drew.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "vcl/backend/Backend.h"

namespace vcl {

// The open box as a screen reader reads it: its caption as the tree's name and its buttons as
// the children, the default first, in the order Tab moves through them.
class TX11BoxView : public TAccessibleTree {
 public:
  virtual std::string Text() const = 0;
  // Its client area on the screen, from the X server.
  virtual TRect ScreenArea() const = 0;
  // It has the keyboard's focus.
  virtual bool Active() const = 0;

 protected:
  ~TX11BoxView() = default;
};

}  // namespace vcl
