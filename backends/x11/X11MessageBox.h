// The modal message box: a dialog window over the launcher with the text and its buttons, open
// while the program's own event loop runs, which keeps the launcher repainted but deaf to the
// pointer.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "vcl/Scale.h"
#include "vcl/WindowSettings.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TX11Visual;
class TX11Font;
struct TX11Atoms;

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

// The box while it is open, as the event loop sees it.
class TX11OpenBox : public TX11BoxView {
 public:
  virtual Window Handle() const = 0;
  virtual void Dispatch(XEvent& Event) = 0;
  virtual bool Answered() const = 0;

 protected:
  ~TX11OpenBox() = default;
};

struct TX11BoxRequest {
  const TX11Visual& Visual;
  const TX11Atoms& Atoms;
  TX11Font& Font;
  TScale Scale;  // of the box's metrics
  std::vector<TMonitor> Monitors;
  Window Owner = 0;  // the launcher's window, if it has one
  TRect OwnerArea;   // its client area on the screen; without it the primary's work area
  std::string Text, Caption;
  bool WithCancel = false;  // OK and Cancel; else OK alone
  // Tells the window manager whose box it is, before the box is mapped and once it is.
  std::function<void(Window Box, bool Mapped)> Identify;
  // Runs the program's event loop until Box has its answer, handing Box its window's events.
  std::function<void(TX11OpenBox& Box)> Serve;
};

struct TX11BoxAnswer {
  int Answer;     // IDOK or IDCANCEL
  TRect Covered;  // where the box and its frame lay over the owner's client area, at the end
};

// Shows the box and returns its answer: Cancel, or OK where it has no Cancel, for Escape and
// its close button. Where no font can be opened it shows without its texts.
TX11BoxAnswer RunMessageBox(const TX11BoxRequest& Request);

}  // namespace vcl
