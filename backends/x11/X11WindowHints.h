// What the window manager is told of a window: its title, fixed size, type and decorations, and
// the close request it sends back.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "vcl/WindowSettings.h"

namespace vcl {

struct TX11Atoms {
  Atom WmProtocols, WmDeleteWindow, Utf8String, NetWmName, NetWmIcon, NetWmWindowType,
      NetWmWindowTypeTooltip, NetWmWindowTypeDialog, NetWmState, NetWmStateModal, MotifWmHints,
      NetFrameExtents, NetWorkarea, NetCurrentDesktop;

  static TX11Atoms Intern(Display* Dpy);
};

void SetTitle(Display* Dpy, const TX11Atoms& Atoms, Window W, const std::string& Title);
// A size the user cannot change, at X, Y as Gravity places it.
void SetFixedSize(Display* Dpy, Window W, int X, int Y, int Width, int Height, int Gravity);
// The client area goes where the core put it (StaticGravity), its frame around it. A window too
// big for its monitor was put at the monitor's corner: there the frame's corner goes instead
// (NorthWestGravity), so that the title bar is on the monitor too.
int GravityFor(TPoint At, TSize Size, const std::vector<TMonitor>& Monitors);
void SetWindowType(Display* Dpy, const TX11Atoms& Atoms, Window W, Atom Type);
// The launcher window's frame as its settings ask; its size is fixed, so no frame offers
// resizing.
void SetWindowDecorations(Display* Dpy, const TX11Atoms& Atoms, Window W,
                          const TWindowSettings& Settings);
// A message box's: a title with the window menu and close, moving, nothing else.
void SetDialogDecorations(Display* Dpy, const TX11Atoms& Atoms, Window W);
// The window manager's close button, or Alt+F4.
bool IsDeleteRequest(const TX11Atoms& Atoms, const XEvent& Event);

}  // namespace vcl
