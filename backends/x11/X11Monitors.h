// The monitors of an X screen.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "backends/x11/X11Requests.h"
#include "vcl/WindowSettings.h"

namespace vcl {

// Where the monitors and the work area are asked for: the extensions (Opcode 0 where the server
// has none) and the root window's properties of the desktops.
struct TX11MonitorSources {
  TX11Extension Randr, Xinerama;
  Atom Workarea, CurrentDesktop;
};

// The RandR monitors where the server has them, else the Xinerama heads (the first is the
// primary), else the whole screen of ScreenSize; each cut to the screen. X11 keeps no work area
// per monitor: it is the part of the monitor in the desktop's work area, where the window
// manager sets one. One round trip, two on a server with Xinerama but no RandR 1.5.
std::vector<TMonitor> QueryMonitors(Display* Dpy, Window Root, TSize ScreenSize,
                                    const TX11MonitorSources& Sources);

}  // namespace vcl
