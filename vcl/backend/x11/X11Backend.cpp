// The launcher window: set-up, events and the small system services.
#include "vcl/backend/x11/X11Backend.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vcl {

namespace {

// Windows' double-click limits.
constexpr Time DoubleClickMs = 500;
constexpr int DoubleClickDistance = 4;

// _MOTIF_WM_HINTS: which functions and decorations the window manager offers.
constexpr unsigned long MwmHintsFunctions = 1 << 0;
constexpr unsigned long MwmHintsDecorations = 1 << 1;
constexpr unsigned long MwmFuncMove = 1 << 2;
constexpr unsigned long MwmFuncMinimize = 1 << 3;
constexpr unsigned long MwmFuncClose = 1 << 5;
constexpr unsigned long MwmDecorBorder = 1 << 1;
constexpr unsigned long MwmDecorTitle = 1 << 3;
constexpr unsigned long MwmDecorMenu = 1 << 4;
constexpr unsigned long MwmDecorMinimize = 1 << 5;

int ShiftOf(unsigned long Mask) { return Mask ? std::countr_zero(Mask) : 0; }

WPARAM KeysOf(unsigned State) {
  WPARAM Keys = 0;
  if (State & Button1Mask) Keys |= MK_LBUTTON;
  if (State & Button2Mask) Keys |= MK_MBUTTON;
  if (State & Button3Mask) Keys |= MK_RBUTTON;
  if (State & ShiftMask) Keys |= MK_SHIFT;
  if (State & ControlMask) Keys |= MK_CONTROL;
  return Keys;
}

unsigned ButtonMaskOf(unsigned Button) {
  switch (Button) {
    case Button1:
      return Button1Mask;
    case Button2:
      return Button2Mask;
    case Button3:
      return Button3Mask;
    default:
      return 0;
  }
}

}  // namespace

std::unique_ptr<TX11Backend> TX11Backend::Connect(std::string& Error) {
  const char* Name = std::getenv("DISPLAY");
  std::string Named = Name && *Name ? "'" + std::string(Name) + "'" : "(no DISPLAY set)";
  Display* Dpy = XOpenDisplay(nullptr);
  if (!Dpy) {
    Error = "cannot open display " + Named;
    return nullptr;
  }
  XVisualInfo Info;
  if (!XMatchVisualInfo(Dpy, DefaultScreen(Dpy), 24, TrueColor, &Info)) {
    XCloseDisplay(Dpy);
    Error = "display " + Named + " has no 24-bit TrueColor visual";
    return nullptr;
  }
  return std::unique_ptr<TX11Backend>(new TX11Backend(Dpy, Info.visual, Info.depth));
}

std::unique_ptr<TBackend> CreateBackend(std::string& Error) { return TX11Backend::Connect(Error); }

TX11Backend::TX11Backend(Display* Dpy, Visual* Vis, int Depth)
    : Dpy(Dpy),
      ScreenNo(DefaultScreen(Dpy)),
      Root(RootWindow(Dpy, ScreenNo)),
      Vis(Vis),
      Depth(Depth) {
  Cmap = Vis == DefaultVisual(Dpy, ScreenNo) ? DefaultColormap(Dpy, ScreenNo)
                                             : XCreateColormap(Dpy, Root, Vis, AllocNone);
  RedShift = ShiftOf(Vis->red_mask);
  GreenShift = ShiftOf(Vis->green_mask);
  BlueShift = ShiftOf(Vis->blue_mask);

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
                         "_MOTIF_WM_HINTS"};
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
                   &Atoms.MotifWmHints};
  constexpr int Count = sizeof(Names) / sizeof(Names[0]);
  Atom Values[Count];
  XInternAtoms(Dpy, const_cast<char**>(Names), Count, False, Values);
  for (int I = 0; I < Count; ++I) *Slots[I] = Values[I];

  const char* Trace = std::getenv("VELTRIX_TRACE_PRESENT");
  TracePresent = Trace && *Trace && *Trace != '0';
}

TX11Backend::~TX11Backend() {
  CloseWindow();
  if (HaveTextColor) XftColorFree(Dpy, Vis, Cmap, &TextColor);
  if (Font) XftFontClose(Dpy, Font);
  if (Cmap != DefaultColormap(Dpy, ScreenNo)) XFreeColormap(Dpy, Cmap);
  XCloseDisplay(Dpy);
}

void TX11Backend::OpenWindow(const TWindowSettings& Settings, TMessageSink& MessageSink) {
  Sink = &MessageSink;
  ClientSize = {Settings.ClientWidth, Settings.ClientHeight};
  const TSize ScreenArea = ScreenSize();
  const auto [X, Y] = CentredIn({0, 0, ScreenArea.Width, ScreenArea.Height}, ClientSize);

  XSetWindowAttributes Attrs{};
  Attrs.colormap = Cmap;
  Attrs.border_pixel = 0;
  Attrs.background_pixel = PixelOf(SysColor(COLOR_BTNFACE));
  Attrs.bit_gravity = NorthWestGravity;
  Attrs.event_mask = ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask |
                     EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
  Main = XCreateWindow(Dpy, Root, X, Y, Settings.ClientWidth, Settings.ClientHeight, 0, Depth, InputOutput,
                       Vis, CWColormap | CWBorderPixel | CWBackPixel | CWBitGravity | CWEventMask,
                       &Attrs);

  SetTitle(Main, Settings.Title);
  std::string ResName = Settings.Title;
  for (char& C : ResName) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  XClassHint Class{ResName.data(), const_cast<char*>(Settings.Title.c_str())};
  XSetClassHint(Dpy, Main, &Class);
  XWMHints WmHints{};
  WmHints.flags = InputHint | StateHint;
  WmHints.input = True;
  WmHints.initial_state = NormalState;
  XSetWMHints(Dpy, Main, &WmHints);
  // Static gravity: the window manager puts the client area itself at the asked position, so
  // the client area is centred exactly, with or without a frame around it.
  SetFixedSize(Main, X, Y, Settings.ClientWidth, Settings.ClientHeight, StaticGravity);

  unsigned long Motif[5] = {MwmHintsFunctions | MwmHintsDecorations,
                            MwmFuncMove | MwmFuncMinimize | MwmFuncClose,
                            MwmDecorBorder | MwmDecorTitle | MwmDecorMenu | MwmDecorMinimize, 0, 0};
  XChangeProperty(Dpy, Main, Atoms.MotifWmHints, Atoms.MotifWmHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Motif), 5);
  XSetWMProtocols(Dpy, Main, &Atoms.WmDeleteWindow, 1);
  SetIcon(Settings);

  XGCValues GcValues{};
  GcValues.graphics_exposures = False;
  Gc = XCreateGC(Dpy, Main, GCGraphicsExposures, &GcValues);
  CreateScreenImage(Settings.ClientWidth, Settings.ClientHeight);

  XMapWindow(Dpy, Main);
  XFlush(Dpy);
}

void TX11Backend::CloseWindow() {
  HideHint();
  if (HintDraw) XftDrawDestroy(HintDraw);
  if (Hint) XDestroyWindow(Dpy, Hint);
  HintDraw = nullptr;
  Hint = 0;
  if (Main) {
    DestroyScreenImage();
    XFreeGC(Dpy, Gc);
    XDestroyWindow(Dpy, Main);
    Gc = nullptr;
    Main = 0;
  }
  XFlush(Dpy);
}

void TX11Backend::SetTitle(Window W, const std::string& Title) {
  XStoreName(Dpy, W, Title.c_str());
  XChangeProperty(Dpy, W, Atoms.NetWmName, Atoms.Utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Title.data()),
                  static_cast<int>(Title.size()));
}

void TX11Backend::SetFixedSize(Window W, int X, int Y, int Width, int Height, int Gravity) {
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

void TX11Backend::SetWindowType(Window W, Atom Type) {
  XChangeProperty(Dpy, W, Atoms.NetWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Type), 1);
}

void TX11Backend::SetIcon(const TWindowSettings& Settings) {
  if (Settings.IconArgb.empty()) return;
  // Format-32 properties travel as longs, whatever their size.
  std::vector<unsigned long> Data;
  Data.reserve(2 + Settings.IconArgb.size());
  Data.push_back(static_cast<unsigned long>(Settings.IconWidth));
  Data.push_back(static_cast<unsigned long>(Settings.IconHeight));
  Data.insert(Data.end(), Settings.IconArgb.begin(), Settings.IconArgb.end());
  XChangeProperty(Dpy, Main, Atoms.NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Data.data()), static_cast<int>(Data.size()));
}

unsigned long TX11Backend::PixelOf(TColor Color) {
  return (static_cast<unsigned long>(GetRValue(Color)) << RedShift) |
         (static_cast<unsigned long>(GetGValue(Color)) << GreenShift) |
         (static_cast<unsigned long>(GetBValue(Color)) << BlueShift);
}

void TX11Backend::WaitMessages(int TimeoutMs) {
  if (!XPending(Dpy)) {
    pollfd Fd{ConnectionNumber(Dpy), POLLIN, 0};
    if (poll(&Fd, 1, TimeoutMs) < 0 && errno != EINTR) std::perror("veltrix: poll");
  }
  while (XPending(Dpy)) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    DispatchEvent(Event);
  }
}

void TX11Backend::DispatchEvent(XEvent& Event) {
  const Window W = Event.xany.window;
  if (Dialog && W == Dialog->W) {
    DispatchDialogEvent(*Dialog, Event);
  } else if (W == Main && Main) {
    DispatchWindowEvent(Event, Dialog != nullptr);
  } else if (W == Hint && Hint && Event.type == Expose && Event.xexpose.count == 0) {
    DrawHint();
  }
}

// While a modal box is open the launcher only repaints: its pointer input and its close button
// are dropped, as they are for a disabled owner window on Windows.
void TX11Backend::DispatchWindowEvent(XEvent& Event, bool Modal) {
  if (Event.type == Expose) {
    OnExpose(Event.xexpose);
    return;
  }
  if (Modal || !Sink) return;
  switch (Event.type) {
    case MotionNotify:
      SendMouse(WM_MOUSEMOVE, Event.xmotion.x, Event.xmotion.y, Event.xmotion.state);
      break;
    case EnterNotify:
      // The window appearing under a still pointer should light the button there.
      if (Event.xcrossing.mode == NotifyNormal)
        SendMouse(WM_MOUSEMOVE, Event.xcrossing.x, Event.xcrossing.y, Event.xcrossing.state);
      break;
    case LeaveNotify:
      if (Event.xcrossing.mode == NotifyNormal) {
        TMessage Leave{WM_MOUSELEAVE, 0, 0, 0};
        Sink->WindowMessage(Leave);
      }
      break;
    case ButtonPress:
      OnButtonPress(Event.xbutton);
      break;
    case ButtonRelease:
      OnButtonRelease(Event.xbutton);
      break;
    case ClientMessage:
      if (IsDeleteRequest(Event)) {
        TMessage Close{WM_CLOSE, 0, 0, 0};
        Sink->WindowMessage(Close);
      }
      break;
  }
}

void TX11Backend::SendMouse(unsigned Msg, int X, int Y, unsigned State) {
  TMessage Message = MouseMessage(Msg, X, Y, KeysOf(State));
  Sink->WindowMessage(Message);
}

void TX11Backend::OnButtonPress(const XButtonEvent& Event) {
  const unsigned After = Event.state | ButtonMaskOf(Event.button);
  switch (Event.button) {
    case Button1: {
      const bool Double = HavePrevPress && Event.time - PrevPressTime <= DoubleClickMs &&
                          std::abs(Event.x - PrevPressX) <= DoubleClickDistance &&
                          std::abs(Event.y - PrevPressY) <= DoubleClickDistance;
      HavePrevPress = !Double;
      PrevPressTime = Event.time;
      PrevPressX = Event.x;
      PrevPressY = Event.y;
      SendMouse(Double ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, Event.x, Event.y, After);
      break;
    }
    case Button2:
      HavePrevPress = false;
      SendMouse(WM_MBUTTONDOWN, Event.x, Event.y, After);
      break;
    case Button3:
      HavePrevPress = false;
      SendMouse(WM_RBUTTONDOWN, Event.x, Event.y, After);
      break;
    default:  // the wheel
      break;
  }
}

// The implicit grab brings the release here even when the pointer has left the window; it goes
// on with its true client coordinates and the core finds no control there.
void TX11Backend::OnButtonRelease(const XButtonEvent& Event) {
  const unsigned After = Event.state & ~ButtonMaskOf(Event.button);
  switch (Event.button) {
    case Button1:
      SendMouse(WM_LBUTTONUP, Event.x, Event.y, After);
      break;
    case Button2:
      SendMouse(WM_MBUTTONUP, Event.x, Event.y, After);
      break;
    case Button3:
      SendMouse(WM_RBUTTONUP, Event.x, Event.y, After);
      break;
    default:
      break;
  }
}

// An expose series (count > 0 means more follow) becomes one paint of its bounding box.
void TX11Backend::OnExpose(const XExposeEvent& Event) {
  PendingExpose =
      PendingExpose.Union({Event.x, Event.y, Event.x + Event.width, Event.y + Event.height});
  if (Event.count > 0 || !Sink) return;
  TRect Area = PendingExpose;
  PendingExpose = {};
  TMessage Paint{WM_PAINT, 0, reinterpret_cast<LPARAM>(&Area), 0};
  Sink->WindowMessage(Paint);
}

bool TX11Backend::IsDeleteRequest(const XEvent& Event) const {
  return Event.type == ClientMessage && Event.xclient.message_type == Atoms.WmProtocols &&
         static_cast<Atom>(Event.xclient.data.l[0]) == Atoms.WmDeleteWindow;
}

TPoint TX11Backend::ClientOrigin() {
  if (!Main) return {};
  int X = 0, Y = 0;
  Window Child;
  XTranslateCoordinates(Dpy, Main, Root, 0, 0, &X, &Y, &Child);
  return {X, Y};
}

TSize TX11Backend::ScreenSize() {
  return {DisplayWidth(Dpy, ScreenNo), DisplayHeight(Dpy, ScreenNo)};
}

TColor TX11Backend::SysColor(int Index) { return DefaultSysColor(Index); }

std::uint64_t TX11Backend::NowMs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<std::uint64_t>(Now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(Now.tv_nsec) / 1000000;
}

}  // namespace vcl
