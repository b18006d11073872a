// Window manager hints.
#include "backends/x11/X11WindowHints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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
                         "_NET_CURRENT_DESKTOP",
                         "_NET_WM_PID",
                         "_NET_WM_PING",
                         "_NET_WM_USER_TIME",
                         "_NET_STARTUP_ID",
                         "_NET_STARTUP_INFO_BEGIN",
                         "_NET_STARTUP_INFO"};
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
                   &Atoms.NetCurrentDesktop,
                   &Atoms.NetWmPid,
                   &Atoms.NetWmPing,
                   &Atoms.NetWmUserTime,
                   &Atoms.NetStartupId,
                   &Atoms.NetStartupInfoBegin,
                   &Atoms.NetStartupInfo};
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

void SetProtocols(Display* Dpy, const TX11Atoms& Atoms, Window W) {
  Atom Protocols[] = {Atoms.WmDeleteWindow, Atoms.NetWmPing};
  XSetWMProtocols(Dpy, W, Protocols, 2);
}

bool IsPing(const TX11Atoms& Atoms, const XEvent& Event) {
  return Event.type == ClientMessage && Event.xclient.message_type == Atoms.WmProtocols &&
         static_cast<Atom>(Event.xclient.data.l[0]) == Atoms.NetWmPing;
}

// The ping goes back as it came, to the root window, where the window manager hears it.
void AnswerPing(Display* Dpy, Window Root, const XEvent& Ping) {
  XEvent Pong = Ping;
  Pong.xclient.window = Root;
  XSendEvent(Dpy, Root, False, SubstructureNotifyMask | SubstructureRedirectMask, &Pong);
  XFlush(Dpy);
}

TX11Startup TX11Startup::Take() {
  TX11Startup Start;
  if (const char* Id = std::getenv("DESKTOP_STARTUP_ID")) Start.Id = Id;
  unsetenv("DESKTOP_STARTUP_ID");
  Start.UserTime = StartupTime(Start.Id);
  return Start;
}

Time StartupTime(const std::string& Id) {
  const std::size_t At = Id.rfind("_TIME");
  if (At == std::string::npos) return 0;
  unsigned long long Value = 0;
  std::size_t I = At + 5;
  for (; I < Id.size() && Id[I] >= '0' && Id[I] <= '9'; ++I) {
    Value = Value * 10 + static_cast<unsigned>(Id[I] - '0');
    if (Value > 0xFFFFFFFFu) return 0;  // server times are 32 bits
  }
  return I == At + 5 ? 0 : static_cast<Time>(Value);
}

void SetOwnerAndStart(Display* Dpy, const TX11Atoms& Atoms, Window W, const TX11Startup& Start) {
  unsigned long Pid = static_cast<unsigned long>(getpid());
  XChangeProperty(Dpy, W, Atoms.NetWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Pid), 1);
  char Host[HOST_NAME_MAX + 1] = {};
  if (gethostname(Host, sizeof Host - 1) == 0)
    XChangeProperty(Dpy, W, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(Host), static_cast<int>(std::strlen(Host)));
  if (!Start.Id.empty())
    XChangeProperty(Dpy, W, Atoms.NetStartupId, Atoms.Utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Start.Id.data()),
                    static_cast<int>(Start.Id.size()));
  if (Start.UserTime) SetUserTime(Dpy, Atoms, W, Start.UserTime);
}

void SetUserTime(Display* Dpy, const TX11Atoms& Atoms, Window W, Time UserTime) {
  unsigned long Value = UserTime;
  XChangeProperty(Dpy, W, Atoms.NetWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Value), 1);
}

// The value quoted, with its quotes and backslashes escaped, so that any id reads back whole.
std::string StartupRemoveMessage(const std::string& Id) {
  std::string Message = "remove: ID=\"";
  for (const char C : Id) {
    if (C == '"' || C == '\\') Message += '\\';
    Message += C;
  }
  return Message + '"';
}

std::vector<std::string> StartupMessagePieces(const std::string& Message) {
  constexpr std::size_t PieceBytes = 20;  // a format-8 client message's data
  // A nul inside would end the message there.
  std::string Whole = Message.substr(0, Message.find('\0'));
  Whole += '\0';
  std::vector<std::string> Pieces;
  for (std::size_t At = 0; At < Whole.size(); At += PieceBytes)
    Pieces.push_back(Whole.substr(At, PieceBytes));
  return Pieces;
}

// Broadcast to the root window, each piece naming a window made for the message alone, as the
// receivers put the pieces together by that window.
void SendStartupComplete(Display* Dpy, const TX11Atoms& Atoms, Window Root, const std::string& Id) {
  XSetWindowAttributes Attrs{};
  Attrs.override_redirect = True;
  const Window Sender = XCreateWindow(Dpy, Root, -100, -100, 1, 1, 0, CopyFromParent, InputOnly,
                                      CopyFromParent, CWOverrideRedirect, &Attrs);
  bool First = true;
  for (const std::string& Piece : StartupMessagePieces(StartupRemoveMessage(Id))) {
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.display = Dpy;
    Event.xclient.window = Sender;
    Event.xclient.message_type = First ? Atoms.NetStartupInfoBegin : Atoms.NetStartupInfo;
    Event.xclient.format = 8;
    std::memcpy(Event.xclient.data.b, Piece.data(), Piece.size());
    XSendEvent(Dpy, Root, False, PropertyChangeMask, &Event);
    First = false;
  }
  XDestroyWindow(Dpy, Sender);
  XFlush(Dpy);
}

}  // namespace vcl
