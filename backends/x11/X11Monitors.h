// The monitors of an X screen.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "vcl/WindowSettings.h"

namespace vcl {

// The RandR monitors where the server has them, else the Xinerama heads (the first is the
// primary), else the whole screen of ScreenSize; each cut to the screen. X11 keeps no work area
// per monitor: it is the part of the monitor in the desktop's work area, where the window
// manager sets one.
std::vector<TMonitor> QueryMonitors(Display* Dpy, Window Root, TSize ScreenSize);

}  // namespace vcl
