// Catching the X errors of a few requests, where an error is an answer rather than a fault.
#pragma once

#include <X11/Xlib.h>

namespace vcl {

// Catches the X errors of the requests made while it lives, in place of the default handler that
// ends the program.
class TXErrorTrap {
 public:
  explicit TXErrorTrap(Display* Dpy) : FDpy(Dpy), FPrevious(XSetErrorHandler(Count)) { Errors = 0; }
  ~TXErrorTrap() {
    if (NextRequest(FDpy) != FSyncedBefore) XSync(FDpy, False);  // not answered yet
    XSetErrorHandler(FPrevious);
  }
  TXErrorTrap(const TXErrorTrap&) = delete;
  TXErrorTrap& operator=(const TXErrorTrap&) = delete;
  // Waits for the server's answers to the requests so far: true when one was an error.
  bool Failed() {
    XSync(FDpy, False);
    FSyncedBefore = NextRequest(FDpy);
    return Errors != 0;
  }

 private:
  static int Count(Display*, XErrorEvent*) {
    ++Errors;
    return 0;
  }
  static inline int Errors = 0;  // only while a trap is set, on the one GUI thread
  Display* FDpy;
  unsigned long FSyncedBefore = 0;  // every request before this one has been answered
  XErrorHandler FPrevious;
};

}  // namespace vcl
