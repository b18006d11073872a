// Catching the X errors of a few requests, where an error is an answer rather than a fault.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace vcl {

// Catches the X errors of the requests made while it lives, in place of the default handler that
// ends the program.
class TXErrorTrap {
 public:
  explicit TXErrorTrap(Display* Dpy) : FDpy(Dpy), FPrevious(XSetErrorHandler(Count)) {
    Errors = 0;
    FailedRequests.clear();
  }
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
  // The same, for one request (its sequence number): several share the round trip.
  bool Failed(unsigned long Request) {
    Failed();
    return std::find(FailedRequests.begin(), FailedRequests.end(), Request) != FailedRequests.end();
  }

 private:
  static int Count(Display*, XErrorEvent* Error) {
    ++Errors;
    FailedRequests.push_back(Error->serial);
    return 0;
  }
  // Only while a trap is set, on the one GUI thread.
  static inline int Errors = 0;
  static inline std::vector<unsigned long> FailedRequests;
  Display* FDpy;
  unsigned long FSyncedBefore = 0;  // every request before this one has been answered
  XErrorHandler FPrevious;
};

}  // namespace vcl
