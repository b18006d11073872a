// The launcher window: set-up, events and the small system services.
#include "backends/x11/X11Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "backends/posix/PosixPaths.h"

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

constexpr unsigned long MwmFuncMaximize = 1 << 4;
constexpr unsigned long MwmDecorMaximize = 1 << 6;

TShiftState ShiftOf(unsigned State) {
  TShiftState Shift;
  if (State & ShiftMask) Shift << ssShift;
  if (State & ControlMask) Shift << ssCtrl;
  if (State & Mod1Mask) Shift << ssAlt;
  if (State & Button1Mask) Shift << ssLeft;
  if (State & Button2Mask) Shift << ssMiddle;
  if (State & Button3Mask) Shift << ssRight;
  return Shift;
}

// The mouse buttons by X button number, with their state masks; the wheel's have none.
struct TXButton {
  unsigned Number;
  TMouseButton Button;
  unsigned Mask;
};
constexpr TXButton kXButtons[] = {{Button1, mbLeft, Button1Mask},
                                  {Button2, mbMiddle, Button2Mask},
                                  {Button3, mbRight, Button3Mask}};

const TXButton* XButtonOf(unsigned Number) {
  for (const TXButton& B : kXButtons)
    if (B.Number == Number) return &B;
  return nullptr;
}

// The key code of a key's unshifted symbol, or 0 for a key that has none.
TKeyCode KeyCodeOf(KeySym Sym) {
  if (Sym >= XK_a && Sym <= XK_z) return TKeyCode(VK_A + (Sym - XK_a));
  if (Sym >= XK_0 && Sym <= XK_9) return TKeyCode(VK_0 + (Sym - XK_0));
  if (Sym >= XK_F1 && Sym <= XK_F12) return TKeyCode(VK_F1 + (Sym - XK_F1));
  switch (Sym) {
    case XK_BackSpace:
      return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return VK_TAB;
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R:
      return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
      return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
      return VK_MENU;
    case XK_Pause:
      return VK_PAUSE;
    case XK_Escape:
      return VK_ESCAPE;
    case XK_space:
      return VK_SPACE;
    case XK_Prior:
      return VK_PRIOR;
    case XK_Next:
      return VK_NEXT;
    case XK_End:
      return VK_END;
    case XK_Home:
      return VK_HOME;
    case XK_Left:
      return VK_LEFT;
    case XK_Up:
      return VK_UP;
    case XK_Right:
      return VK_RIGHT;
    case XK_Down:
      return VK_DOWN;
    case XK_Insert:
      return VK_INSERT;
    case XK_Delete:
      return VK_DELETE;
    default:
      return TKeyCode(0);
  }
}

// X reports the modifiers held before a key event; the core wants them as the event leaves them.
TShiftState ShiftAfterKey(TShiftState Shift, TKeyCode Key, bool Press) {
  const TShiftFlag Flag = Key == VK_SHIFT ? ssShift : Key == VK_CONTROL ? ssCtrl : ssAlt;
  if (Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU) return Shift;
  return Press ? Shift << Flag : Shift >> Flag;
}

// A TrueColor visual of the screen: 24 bits where there is one, which takes the framebuffer as it
// is; else the default visual, or the deepest other, of 15 bits or more (an 8-bit one would show
// its colours only where a window manager installs its colour map).
constexpr int kLeastDepth = 15;

bool PickVisual(Display* Dpy, XVisualInfo& Info) {
  const int Screen = DefaultScreen(Dpy);
  if (XMatchVisualInfo(Dpy, Screen, 24, TrueColor, &Info)) return true;
  XVisualInfo Wanted{};
  Wanted.screen = Screen;
  Wanted.c_class = TrueColor;
  int Count = 0;
  XVisualInfo* Found = XGetVisualInfo(Dpy, VisualScreenMask | VisualClassMask, &Wanted, &Count);
  const XVisualInfo* Best = nullptr;
  const VisualID Default = XVisualIDFromVisual(DefaultVisual(Dpy, Screen));
  for (int I = 0; I < Count; ++I) {
    if (Found[I].depth < kLeastDepth) continue;
    if (Found[I].visualid == Default) {
      Best = &Found[I];
      break;
    }
    if (!Best || Found[I].depth > Best->depth) Best = &Found[I];
  }
  if (Best) Info = *Best;
  if (Found) XFree(Found);
  return Best != nullptr;
}

const char* VisualClassName(int Class) {
  switch (Class) {
    case StaticGray:
      return "StaticGray";
    case GrayScale:
      return "GrayScale";
    case StaticColor:
      return "StaticColor";
    case PseudoColor:
      return "PseudoColor";
    case TrueColor:
      return "TrueColor";
    default:
      return "DirectColor";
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
  if (!PickVisual(Dpy, Info)) {
    Error = "display " + Named + " has no TrueColor visual of " + std::to_string(kLeastDepth) +
            " bits or more to draw on (its default visual is " +
            std::to_string(DefaultDepth(Dpy, DefaultScreen(Dpy))) + "-bit " +
            VisualClassName(DefaultVisual(Dpy, DefaultScreen(Dpy))->c_class) + ")";
    XCloseDisplay(Dpy);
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
  MakeChannelTables();
  ReadScale();
  // A held key then repeats as presses with one release at the end, not as release-press pairs.
  XkbSetDetectableAutoRepeat(Dpy, True, nullptr);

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
                         "_NET_FRAME_EXTENTS"};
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
                   &Atoms.NetFrameExtents};
  constexpr int Count = sizeof(Names) / sizeof(Names[0]);
  Atom Values[Count];
  XInternAtoms(Dpy, const_cast<char**>(Names), Count, False, Values);
  for (int I = 0; I < Count; ++I) *Slots[I] = Values[I];

  const char* Trace = std::getenv("VELTRIX_TRACE_PRESENT");
  TracePresent = Trace && *Trace && *Trace != '0';
}

TX11Backend::~TX11Backend() {
  CloseWindow();
  if (HaveTextColor) Xft.XftColorFree(Dpy, Vis, Cmap, &TextColor);
  if (Font) Xft.XftFontClose(Dpy, Font);
  if (Cmap != DefaultColormap(Dpy, ScreenNo)) XFreeColormap(Dpy, Cmap);
  XCloseDisplay(Dpy);
}

void TX11Backend::OpenWindow(const TWindowSettings& Settings, TWindowEvents& WindowEvents) {
  Events = &WindowEvents;
  Exposed = false;
  ClientSize = {Settings.ClientWidth, Settings.ClientHeight};
  // The window manager puts the client area itself at the place asked for (static gravity),
  // so that is what is placed, frame or no frame.
  const auto [X, Y] = PlaceWindow(Settings, Monitors(), ClientSize);

  XSetWindowAttributes Attrs{};
  Attrs.colormap = Cmap;
  Attrs.border_pixel = 0;
  Attrs.background_pixel = PixelOf(SysColor(COLOR_BTNFACE));
  Attrs.bit_gravity = NorthWestGravity;
  Attrs.event_mask = ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask |
                     EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                     FocusChangeMask | StructureNotifyMask;
  {
    TXErrorTrap Trap(Dpy);
    Main = XCreateWindow(
        Dpy, Root, X, Y, Settings.ClientWidth, Settings.ClientHeight, 0, Depth, InputOutput, Vis,
        CWColormap | CWBorderPixel | CWBackPixel | CWBitGravity | CWEventMask, &Attrs);
    if (Trap.Failed()) {
      Main = 0;
      throw EWindowSystemError("The X server cannot create a window of " +
                               std::to_string(Settings.ClientWidth) + " x " +
                               std::to_string(Settings.ClientHeight) + " pixels");
    }
  }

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
  SetFixedSize(Main, X, Y, Settings.ClientWidth, Settings.ClientHeight, StaticGravity);
  SetDecorations(Settings);
  XSetWMProtocols(Dpy, Main, &Atoms.WmDeleteWindow, 1);
  SetIcon(Settings);

  XGCValues GcValues{};
  GcValues.graphics_exposures = False;
  Gc = XCreateGC(Dpy, Main, GCGraphicsExposures, &GcValues);
  if (!CreateScreenImage(Settings.ClientWidth, Settings.ClientHeight)) {
    CloseWindow();
    throw EWindowSystemError("Cannot make the window's image of " +
                             std::to_string(Settings.ClientWidth) + " x " +
                             std::to_string(Settings.ClientHeight) + " pixels");
  }

  XMapWindow(Dpy, Main);
  XFlush(Dpy);
}

// What the window manager offers on the window's frame. Its size is fixed, so no frame offers
// resizing.
void TX11Backend::SetDecorations(const TWindowSettings& Settings) {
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
  SetMotifHints(Main, Functions, Decorations);
}

void TX11Backend::SetMotifHints(Window W, unsigned long Functions, unsigned long Decorations) {
  unsigned long Motif[5] = {MwmHintsFunctions | MwmHintsDecorations, Functions, Decorations, 0, 0};
  XChangeProperty(Dpy, W, Atoms.MotifWmHints, Atoms.MotifWmHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Motif), 5);
}

void TX11Backend::SetDialogDecorations(Window W) {
  SetMotifHints(W, MwmFuncMove | MwmFuncClose, MwmDecorBorder | MwmDecorTitle | MwmDecorMenu);
}

void TX11Backend::CloseWindow() {
  HideHint();
  if (HintDraw) Xft.XftDrawDestroy(HintDraw);
  if (Hint) XDestroyWindow(Dpy, Hint);
  HintDraw = nullptr;
  Hint = 0;
  if (Main) {
    DestroyScreenImage();
    Exposed = false;
    ShownFrame = nullptr;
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

// The scale the desktop set: Xft.dpi in the screen's resources (the root window's
// RESOURCE_MANAGER, as xrdb loads it), 96 where there is none. A value that is no number of
// dots per inch is said once and taken as 96.
void TX11Backend::ReadScale() {
  const char* Resources = XResourceManagerString(Dpy);
  if (!Resources) return;
  XrmInitialize();
  XrmDatabase Database = XrmGetStringDatabase(Resources);
  char* Type = nullptr;
  XrmValue Value{};
  if (Database && XrmGetResource(Database, "Xft.dpi", "Xft.Dpi", &Type, &Value) && Value.addr) {
    const std::string Text(Value.addr,
                           Value.size && !Value.addr[Value.size - 1] ? Value.size - 1 : Value.size);
    if (const auto Dpi = DpiOfResource(Text.c_str()))
      DeviceScale = ScaleForDpi(*Dpi);
    else
      std::fprintf(stderr, "veltrix: Xft.dpi '%s' is no number of dots per inch; using 96\n",
                   Text.c_str());
  }
  if (Database) XrmDestroyDatabase(Database);
}

// The icon as designed and, on a screen scaled 1.5 or more, each of its pixels doubled as well:
// the window manager takes the size it shows, and a pixel drawing stays crisp doubled.
void TX11Backend::SetIcon(const TWindowSettings& Settings) {
  if (Settings.IconArgb.empty()) return;
  const int W = Settings.IconWidth, H = Settings.IconHeight;
  // Format-32 properties travel as longs, whatever their size.
  std::vector<unsigned long> Data;
  Data.reserve(2 + Settings.IconArgb.size() * 5);
  Data.push_back(static_cast<unsigned long>(W));
  Data.push_back(static_cast<unsigned long>(H));
  Data.insert(Data.end(), Settings.IconArgb.begin(), Settings.IconArgb.end());
  if (2 * DeviceScale.Dpi >= 3 * kDesignDpi) {
    Data.push_back(static_cast<unsigned long>(2 * W));
    Data.push_back(static_cast<unsigned long>(2 * H));
    for (int Y = 0; Y < 2 * H; ++Y)
      for (int X = 0; X < 2 * W; ++X)
        Data.push_back(Settings.IconArgb[static_cast<size_t>(Y / 2 * W + X / 2)]);
  }
  XChangeProperty(Dpy, Main, Atoms.NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Data.data()), static_cast<int>(Data.size()));
}

void TX11Backend::WaitMessages(int TimeoutMs) {
  const bool Queued = XPending(Dpy) > 0;
  PollFds.assign(1, pollfd{ConnectionNumber(Dpy), POLLIN, 0});
  int Timeout = Queued ? 0 : TimeoutMs;
  if (Accessible) Accessible->Prepare(PollFds, Timeout);
  if (!Queued || PollFds.size() > 1) {
    if (poll(PollFds.data(), PollFds.size(), Timeout) < 0 && errno != EINTR)
      std::perror("veltrix: poll");
  }
  if (Accessible) Accessible->Dispatch(PollFds.data() + 1);
  while (XPending(Dpy)) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    DispatchEvent(Event);
  }
  // Exposed is set as the first expose is painted, so the bridge starts after that frame.
  if (Tree && Exposed && !AccessibleTried) StartAccessible();
}

void TX11Backend::StartAccessible() {
  AccessibleTried = true;
  Accessible =
      TX11Accessible::Start(Dpy, *Tree, ClientSize, Focused, [this] { return ClientOrigin(); });
}

void TX11Backend::SetAccessibleTree(TAccessibleTree* NewTree) {
  if (Accessible && !NewTree) Accessible->TreeGone();
  Tree = NewTree;
}

void TX11Backend::AccessibleChanged(int Child, TAccessibleChange Change) {
  if (Accessible) Accessible->Changed(Child, Change);
}

void TX11Backend::DispatchEvent(XEvent& Event) {
  if (Screen.Shared && Event.type == Screen.CompletionType) {
    if (Screen.PendingPuts > 0) --Screen.PendingPuts;
    return;
  }
  const Window W = Event.xany.window;
  if (Dialog && W == Dialog->W) {
    DispatchDialogEvent(*Dialog, Event);
  } else if (W == Main && Main) {
    DispatchWindowEvent(Event, Dialog != nullptr);
  } else if (W == Hint && Hint && Event.type == Expose && Event.xexpose.count == 0) {
    DrawHint();
  }
}

// While a modal box is open the launcher only repaints: its pointer and key input and its close
// button are dropped, as they are for a disabled owner window on Windows.
void TX11Backend::DispatchWindowEvent(XEvent& Event, bool Modal) {
  switch (Event.type) {
    case Expose: {
      const XExposeEvent& E = Event.xexpose;
      const TRect Area{E.x, E.y, E.x + E.width, E.y + E.height};
      OnExpose(E, Modal || (!SavedUnder.IsEmpty() && SavedUnder.Intersect(Area) == Area));
      return;
    }
    case FocusIn:
    case FocusOut:
      OnFocus(Event.xfocus);
      return;
  }
  if (Modal || !Events) return;
  if (Event.type == ButtonPress || Event.type == KeyPress) SavedUnder = {};  // in use again
  switch (Event.type) {
    case MotionNotify:
      Events->PointerMoved({Event.xmotion.x, Event.xmotion.y}, ShiftOf(Event.xmotion.state));
      break;
    case EnterNotify:
      // The window appearing under a still pointer should light the button there.
      if (Event.xcrossing.mode == NotifyNormal)
        Events->PointerMoved({Event.xcrossing.x, Event.xcrossing.y},
                             ShiftOf(Event.xcrossing.state));
      break;
    case LeaveNotify:
      if (Event.xcrossing.mode == NotifyNormal) Events->PointerLeft();
      break;
    case ButtonPress:
      OnButtonPress(Event.xbutton);
      break;
    case ButtonRelease:
      OnButtonRelease(Event.xbutton);
      break;
    case KeyPress:
    case KeyRelease:
      OnKey(Event.xkey, Event.type == KeyPress);
      break;
    case ClientMessage:
      if (IsDeleteRequest(Event)) Events->CloseRequested();
      break;
  }
}

void TX11Backend::OnButtonPress(const XButtonEvent& Event) {
  const TXButton* B = XButtonOf(Event.button);
  if (!B) return;  // the wheel
  const TPoint At{Event.x, Event.y};
  const TShiftState Shift = ShiftOf(Event.state | B->Mask);
  if (B->Button != mbLeft) {
    HavePrevPress = false;
    Events->ButtonDown(B->Button, At, Shift);
    return;
  }
  const bool Double = HavePrevPress && Event.time - PrevPressTime <= DoubleClickMs &&
                      std::abs(Event.x - PrevPressX) <= DoubleClickDistance &&
                      std::abs(Event.y - PrevPressY) <= DoubleClickDistance;
  HavePrevPress = !Double;
  PrevPressTime = Event.time;
  PrevPressX = Event.x;
  PrevPressY = Event.y;
  if (Double)
    Events->ButtonDouble(mbLeft, At, Shift);
  else
    Events->ButtonDown(mbLeft, At, Shift);
}

// The implicit grab brings the release here even when the pointer has left the window; it goes
// on with its true client coordinates and the core finds no control there.
void TX11Backend::OnButtonRelease(const XButtonEvent& Event) {
  if (const TXButton* B = XButtonOf(Event.button))
    Events->ButtonUp(B->Button, {Event.x, Event.y}, ShiftOf(Event.state & ~B->Mask));
}

// A press of a key that is down already is the keyboard's auto-repeat.
void TX11Backend::OnKey(const XKeyEvent& Event, bool Press) {
  const bool WasDown = KeysDown.test(Event.keycode);
  KeysDown.set(Event.keycode, Press);
  XKeyEvent Copy = Event;  // XLookupKeysym takes a non-const event
  const TKeyCode Key = KeyCodeOf(XLookupKeysym(&Copy, 0));
  if (!Key) return;
  const TShiftState Shift = ShiftAfterKey(ShiftOf(Event.state), Key, Press);
  if (Press)
    Events->KeyDown(Key, Shift, WasDown);
  else
    Events->KeyUp(Key, Shift);
}

// Screen readers hear of the window's own focus changes only: not the pointer's, nor a grab's
// passing one.
void TX11Backend::OnFocus(const XFocusChangeEvent& Event) {
  if (Event.type == FocusOut) KeysDown.reset();  // their releases go to another window
  if (Event.mode == NotifyGrab || Event.mode == NotifyUngrab || Event.detail == NotifyPointer ||
      Event.detail == NotifyInferior)
    return;
  Focused = Event.type == FocusIn;
  if (Accessible) Accessible->WindowActive(Focused);
}

// An expose series (count > 0 means more follow) becomes one paint of its bounding box.
void TX11Backend::OnExpose(const XExposeEvent& Event, bool Restore) {
  const TRect Area{Event.x, Event.y, Event.x + Event.width, Event.y + Event.height};
  if (Restore)
    PutScreenImage(Area);
  else
    PendingExpose = PendingExpose.Union(Area);
  if (Event.count > 0 || !Events || PendingExpose.IsEmpty()) return;
  Exposed = true;
  Events->Paint(std::exchange(PendingExpose, {}));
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

// The RandR monitors where the server has them, else the Xinerama heads (the first is the
// primary), else the whole screen. X11 keeps no work area per monitor: it is the monitor.
std::vector<TMonitor> TX11Backend::Monitors() {
  std::vector<TMonitor> Found;
  const auto Add = [&Found](int X, int Y, int Width, int Height, bool Primary) {
    const TRect Bounds{X, Y, X + Width, Y + Height};
    if (!Bounds.IsEmpty()) Found.push_back({Bounds, Bounds, Primary});
  };
  int EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
  if (XRRQueryExtension(Dpy, &EventBase, &ErrorBase) && XRRQueryVersion(Dpy, &Major, &Minor) &&
      (Major > 1 || Minor >= 5)) {
    int Count = 0;
    if (XRRMonitorInfo* List = XRRGetMonitors(Dpy, Root, True, &Count)) {
      for (int I = 0; I < Count; ++I)
        Add(List[I].x, List[I].y, List[I].width, List[I].height, List[I].primary);
      XRRFreeMonitors(List);
    }
  }
  if (Found.empty() && XineramaIsActive(Dpy)) {
    int Count = 0;
    if (XineramaScreenInfo* Heads = XineramaQueryScreens(Dpy, &Count)) {
      for (int I = 0; I < Count; ++I)
        Add(Heads[I].x_org, Heads[I].y_org, Heads[I].width, Heads[I].height, I == 0);
      XFree(Heads);
    }
  }
  if (Found.empty()) Add(0, 0, ScreenSize().Width, ScreenSize().Height, true);
  return Found;
}

TColor TX11Backend::SysColor(int Index) { return DefaultSysColor(Index); }

std::uint64_t TX11Backend::NowMs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<std::uint64_t>(Now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(Now.tv_nsec) / 1000000;
}

}  // namespace vcl
