// What the accessibility bus is told of a window, as its backend knows it: where its client area
// is, and for a message box, what it says and whether it has the keyboard's focus.
#pragma once

#include <optional>
#include <string>

#include "vcl/backend/Backend.h"

namespace vcl {

// A window's client area as the bus is told it: its size, and its place on the screen where the
// window system knows one. Where it does not (a compositor that places windows itself and tells
// no client where), places asked on the screen are given in the window.
struct TWindowPlace {
  TSize ClientSize;
  std::optional<TPoint> ScreenOrigin;
};

// The message box open over the window as a screen reader reads it: its caption as the tree's
// name and its buttons as the children, the default first, in the order Tab moves through them.
class TAccessibleBox : public TAccessibleTree {
 public:
  virtual std::string Text() const = 0;
  // Its client area, as the window system has it now.
  virtual TWindowPlace Place() const = 0;
  // It has the keyboard's focus.
  virtual bool Active() const = 0;

 protected:
  ~TAccessibleBox() = default;
};

}  // namespace vcl
