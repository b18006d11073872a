// Window manager hints.
#include "backends/x11/X11WindowHints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace vcl {

namespace {

// _MOTIF_WM_HINTS: which functions and decorations the window manager offers.
constexpr unsigned long MwmHintsFunctions = 1 << 0;
constexpr unsigned long MwmHintsDecorations = 1 << 1;
constexpr unsigned long MwmFuncMove = 1 << 2;
constexpr unsigned long MwmFuncMinimize = 1 << 3;
constexpr unsigned long MwmFuncMaximize = 1 << 4;
constexpr unsigned long MwmFuncClose = 1 << 5;
constexpr unsigned long MwmDecorBorder = 1 << 1;
constexpr unsigned long MwmDecorTitle = 1 << 3;
constexpr unsigned long MwmDecorMenu = 1 << 4;
constexpr unsigned long MwmDecorMinimize = 1 << 5;
constexpr unsigned long MwmDecorMaximize = 1 << 6;

void SetMotifHints(Display* Dpy, const TX11Atoms& Atoms, Window W, unsigned long Functions,
                   unsigned long Decorations) {
  unsigned long Motif[5] = {MwmHintsFunctions | MwmHintsDecorations, Functions, Decorations, 0, 0};
  XChangeProperty(Dpy, W, Atoms.MotifWmHints, Atoms.MotifWmHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Motif), 5);
}

}  // namespace

TX11Atoms TX11Atoms::Intern(Display* Dpy) {
  TX11Atoms Atoms{};
  const char* Names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "UTF8_STRING",
                         "_NET_WM_NAME",
                         "_NET_WM_ICON",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_TOOLTIP",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_MODAL",
                         "_MOTIF_WM_HINTS",
                         "_NET_FRAME_EXTENTS",
                         "_NET_WORKAREA",
                         "_NET_CURRENT_DESKTOP"};
  Atom* Slots[] = {&Atoms.WmProtocols,
                   &Atoms.WmDeleteWindow,
                   &Atoms.Utf8String,
                   &Atoms.NetWmName,
                   &Atoms.NetWmIcon,
                   &Atoms.NetWmWindowType,
                   &Atoms.NetWmWindowTypeTooltip,
                   &Atoms.NetWmWindowTypeDialog,
                   &Atoms.NetWmState,
                   &Atoms.NetWmStateModal,
                   &Atoms.MotifWmHints,
                   &Atoms.NetFrameExtents,
                   &Atoms.NetWorkarea,
                   &Atoms.NetCurrentDesktop};
  constexpr int Count = sizeof(Names) / sizeof(Names[0]);
  Atom Values[Count];
  XInternAtoms(Dpy, const_cast<char**>(Names), Count, False, Values);
  for (int I = 0; I < Count; ++I) *Slots[I] = Values[I];
  return Atoms;
}

void SetTitle(Display* Dpy, const TX11Atoms& Atoms, Window W, const std::string& Title) {
  XStoreName(Dpy, W, Title.c_str());
  XChangeProperty(Dpy, W, Atoms.NetWmName, Atoms.Utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Title.data()),
                  static_cast<int>(Title.size()));
}

void SetFixedSize(Display* Dpy, Window W, int X, int Y, int Width, int Height, int Gravity) {
  XSizeHints* Hints = XAllocSizeHints();
  Hints->flags = PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  Hints->x = X;
  Hints->y = Y;
  Hints->width = Hints->min_width = Hints->max_width = Width;
  Hints->height = Hints->min_height = Hints->max_height = Height;
  Hints->win_gravity = Gravity;
  XSetWMNormalHints(Dpy, W, Hints);
  XFree(Hints);
}

int GravityFor(TPoint At, TSize Size, const std::vector<TMonitor>& Monitors) {
  return FitsOnMonitor(At, Size, Monitors) ? StaticGravity : NorthWestGravity;
}

void SetWindowType(Display* Dpy, const TX11Atoms& Atoms, Window W, Atom Type) {
  XChangeProperty(Dpy, W, Atoms.NetWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Type), 1);
}

void SetWindowDecorations(Display* Dpy, const TX11Atoms& Atoms, Window W,
                          const TWindowSettings& Settings) {
  unsigned long Functions = 0, Decorations = 0;
  if (Settings.Caption) {
    Functions |= MwmFuncMove;
    Decorations |= MwmDecorTitle;
  }
  if (Settings.Frame != wfNone) Decorations |= MwmDecorBorder;
  if (Settings.SystemMenu) {
    Functions |= MwmFuncClose;
    Decorations |= MwmDecorMenu;
  }
  if (Settings.MinimizeBox) {
    Functions |= MwmFuncMinimize;
    Decorations |= MwmDecorMinimize;
  }
  if (Settings.MaximizeBox) {
    Functions |= MwmFuncMaximize;
    Decorations |= MwmDecorMaximize;
  }
  SetMotifHints(Dpy, Atoms, W, Functions, Decorations);
}

void SetDialogDecorations(Display* Dpy, const TX11Atoms& Atoms, Window W) {
  SetMotifHints(Dpy, Atoms, W, MwmFuncMove | MwmFuncClose,
                MwmDecorBorder | MwmDecorTitle | MwmDecorMenu);
}

bool IsDeleteRequest(const TX11Atoms& Atoms, const XEvent& Event) {
  return Event.type == ClientMessage && Event.xclient.message_type == Atoms.WmProtocols &&
         static_cast<Atom>(Event.xclient.data.l[0]) == Atoms.WmDeleteWindow;
}

}  // namespace vcl
