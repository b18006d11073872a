// What the window manager is told of a window: its title, fixed size, type and decorations, who
// runs it and which start it ends, and the requests it sends back (close, ping).
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "vcl/WindowSettings.h"

namespace vcl {

struct TX11Atoms {
  Atom WmProtocols, WmDeleteWindow, Utf8String, NetWmName, NetWmIcon, NetWmWindowType,
      NetWmWindowTypeTooltip, NetWmWindowTypeDialog, NetWmState, NetWmStateModal, MotifWmHints,
      NetFrameExtents, NetWorkarea, NetCurrentDesktop, NetWmPid, NetWmPing, NetWmUserTime,
      NetStartupId, NetStartupInfoBegin, NetStartupInfo;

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

// The protocols the window takes part in: the close request and the window manager's ping.
void SetProtocols(Display* Dpy, const TX11Atoms& Atoms, Window W);
// A window manager asking whether the program still answers, so that it can offer to end one
// that does not.
bool IsPing(const TX11Atoms& Atoms, const XEvent& Event);
void AnswerPing(Display* Dpy, Window Root, const XEvent& Ping);

// The start the desktop made of the launcher, as it passed it on: its id, and the server time
// of the user's action that started it, where the id carries one (0 where it does not).
struct TX11Startup {
  std::string Id;
  Time UserTime = 0;

  // From DESKTOP_STARTUP_ID, which is unset then: a program the launcher starts is no part of
  // the launcher's start.
  static TX11Startup Take();
};
// The time an id carries after "_TIME", as desktops put it there; 0 where there is none.
Time StartupTime(const std::string& Id);

// Who runs the window, so that a desktop can offer to end it: the process and the machine; and
// which start it ends, with the time of the user's action, so that a window manager that keeps
// windows from taking the focus gives it to the one the user asked for.
void SetOwnerAndStart(Display* Dpy, const TX11Atoms& Atoms, Window W, const TX11Startup& Start);
// The time of the latest key or button press in the window.
void SetUserTime(Display* Dpy, const TX11Atoms& Atoms, Window W, Time UserTime);

// The startup notification's message that a start is complete.
std::string StartupRemoveMessage(const std::string& Id);
// A message split into the 20-byte pieces of client messages, its closing nul in the last.
std::vector<std::string> StartupMessagePieces(const std::string& Message);
// Tells the desktop that the start is complete (its busy cursor and its launch feedback end).
void SendStartupComplete(Display* Dpy, const TX11Atoms& Atoms, Window Root, const std::string& Id);

}  // namespace vcl
