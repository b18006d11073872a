// The launcher window: set-up, events and the small system services.
#include "backends/x11/X11Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <time.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "backends/posix/StartReadahead.h"
#include "backends/x11/X11Connect.h"
#include "backends/x11/X11CoreBox.h"
#include "backends/x11/X11ErrorTrap.h"
#include "backends/x11/X11Input.h"
#include "backends/x11/X11Monitors.h"
#include "backends/x11/X11Requests.h"
#include "backends/x11/X11Scale.h"

namespace vcl {

namespace {

// Windows' double-click limits.
constexpr Time DoubleClickMs = 500;
constexpr int DoubleClickDistance = 4;

// The accessibility bus named by the root window's property that the bus launcher sets on the
// display.
std::string RootWindowBus(Display* Dpy) {
  const Atom Property = XInternAtom(Dpy, "AT_SPI_BUS", True);
  if (Property == None) return {};
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  const int Result = XGetWindowProperty(Dpy, DefaultRootWindow(Dpy), Property, 0, 1024, False,
                                        XA_STRING, &Type, &Format, &Count, &After, &Data);
  std::string Address;
  if (Result == Success && Type == XA_STRING && Format == 8 && Data)
    Address.assign(reinterpret_cast<const char*>(Data), Count);
  if (Data) XFree(Data);
  return Address;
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
  const std::optional<XVisualInfo> Info = TX11Visual::Pick(Dpy, Named, Error);
  if (!Info) {
    // Said on standard error too, once the box is closed.
    ShowCoreFontBox(Dpy, program_invocation_short_name, Error);
    XCloseDisplay(Dpy);
    return nullptr;
  }
  // The extensions and the folder's selection are asked for with the atoms: their replies come
  // in the atoms' round trip.
  TX11Batch Batch(Dpy);
  const int Randr = Batch.QueryExtension("RANDR");
  const int Xinerama = Batch.QueryExtension("XINERAMA");
  const int Shm = Batch.QueryExtension("MIT-SHM");
  const std::string Folder = TPosixPrograms().LauncherFolder();
  const int Selection = Batch.InternAtom(TX11Instance::SelectionName(Folder));
  const TX11Atoms Atoms = TX11Atoms::Intern(Dpy);
  const TX11Extensions Extensions{TX11Extension::Of(Batch.Reply(Randr)),
                                  TX11Extension::Of(Batch.Reply(Xinerama)),
                                  TX11Extension::Of(Batch.Reply(Shm))};
  return std::unique_ptr<TX11Backend>(
      new TX11Backend(Dpy, *Info, Atoms, Extensions, Folder, AtomOf(Batch.Reply(Selection))));
}

std::unique_ptr<TBackend> ConnectX11(std::string& Error) { return TX11Backend::Connect(Error); }

TX11Backend::TX11Backend(Display* Dpy, const XVisualInfo& Info, const TX11Atoms& Atoms,
                         const TX11Extensions& Extensions, const std::string& Folder,
                         Atom Selection)
    : Connection{Dpy},
      Dpy(Dpy),
      Visual(Dpy, Info),
      Atoms(Atoms),
      Extensions(Extensions),
      DeviceScale(ScaleOfDisplay(Dpy)),
      Instance(Dpy, Visual.Root, Folder, Selection),
      Startup(TX11Startup::Take()),
      Screen(Visual, Extensions.Shm) {
  const char* Trace = std::getenv("VELTRIX_TRACE_PRESENT");
  TracePresent = Trace && *Trace && *Trace != '0';
  if (DeviceScale.Dpi > kDesignDpi) ReadScaledPicturesAhead();
}

TX11Backend::~TX11Backend() { CloseWindow(); }

void TX11Backend::OpenWindow(const TWindowSettings& Settings, TWindowEvents& WindowEvents) {
  Events = &WindowEvents;
  Exposed = false;
  ClientSize = {Settings.ClientWidth, Settings.ClientHeight};
  // The window manager puts the client area itself at the place asked for (static gravity),
  // so that is what is placed, frame or no frame.
  const std::vector<TMonitor> Screens = Monitors();
  const auto [X, Y] = PlaceWindow(Settings, Screens, ClientSize);

  XSetWindowAttributes Attrs{};
  Attrs.colormap = Visual.Cmap;
  Attrs.border_pixel = 0;
  Attrs.background_pixel = Visual.PixelOf(SysColor(COLOR_BTNFACE));
  Attrs.bit_gravity = NorthWestGravity;
  Attrs.event_mask = ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask |
                     EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                     FocusChangeMask | KeymapStateMask | StructureNotifyMask;
  {
    // The window and the screen image's segment, answered in one round trip.
    TXErrorTrap Trap(Dpy);
    Main = XCreateWindow(Dpy, Visual.Root, X, Y, Settings.ClientWidth, Settings.ClientHeight, 0,
                         Visual.Depth, InputOutput, Visual.Vis,
                         CWColormap | CWBorderPixel | CWBackPixel | CWBitGravity | CWEventMask,
                         &Attrs);
    const unsigned long Created = NextRequest(Dpy) - 1;
    const bool Imaged = Screen.Create(Settings.ClientWidth, Settings.ClientHeight);
    const bool Failed = Trap.Failed(Created);
    Screen.TakeAttached();
    if (Failed) {
      Main = 0;
      Screen.Destroy();
      throw EWindowSystemError("The X server cannot create a window of " +
                               std::to_string(Settings.ClientWidth) + " x " +
                               std::to_string(Settings.ClientHeight) + " pixels");
    }
    if (!Imaged || !Screen.Exists()) {
      CloseWindow();
      throw EWindowSystemError("Cannot make the window's image of " +
                               std::to_string(Settings.ClientWidth) + " x " +
                               std::to_string(Settings.ClientHeight) + " pixels");
    }
  }

  SetTitle(Dpy, Atoms, Main, Settings.Title);
  ResClass = Settings.Title;
  ResName = Settings.Title;
  for (char& C : ResName) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  SetClass(Main);
  XWMHints WmHints{};
  WmHints.flags = InputHint | StateHint;
  WmHints.input = True;
  WmHints.initial_state = NormalState;
  XSetWMHints(Dpy, Main, &WmHints);
  SetFixedSize(Dpy, Main, X, Y, Settings.ClientWidth, Settings.ClientHeight,
               GravityFor({X, Y}, ClientSize, Screens));
  SetWindowDecorations(Dpy, Atoms, Main, Settings);
  SetProtocols(Dpy, Atoms, Main);
  SetOwnerAndStart(Dpy, Atoms, Main, Startup);
  PendingIcon = WindowIcon = Settings.Icon;

  XGCValues GcValues{};
  GcValues.graphics_exposures = False;
  Gc = XCreateGC(Dpy, Main, GCGraphicsExposures, &GcValues);

  XMapWindow(Dpy, Main);
  XFlush(Dpy);
}

void TX11Backend::CloseWindow() {
  if (Main) {
    Screen.Destroy();
    Exposed = false;
    ShownFrame = nullptr;
    XFreeGC(Dpy, Gc);
    XDestroyWindow(Dpy, Main);
    Gc = nullptr;
    Main = 0;
  }
  XFlush(Dpy);
}

// The launcher's class, which its boxes share, so that the desktop groups them with it.
void TX11Backend::SetClass(Window W) {
  XClassHint Class{ResName.data(), ResClass.data()};
  XSetClassHint(Dpy, W, &Class);
}

// Every size the icon has: the window manager takes the one it shows, drawn for that size. The
// launcher's is set once the first frame is out, a box's once it is mapped; it is written a strip
// of rows at a time, each appended to the property, so that no more than a strip of it is ever
// held; the window manager follows the property as it grows.
void TX11Backend::SetIcon(Window W, const TIcon& Icon) {
  XFlush(Dpy);  // what is on its way to the screen, before the icon is decoded
  // Format-32 properties travel as longs, whatever their size.
  constexpr std::size_t kStripLongs = 8192;
  std::vector<unsigned long> Strip;
  Strip.reserve(kStripLongs);
  int Mode = PropModeReplace;
  const auto Write = [&] {
    XChangeProperty(Dpy, W, Atoms.NetWmIcon, XA_CARDINAL, 32, Mode,
                    reinterpret_cast<unsigned char*>(Strip.data()), static_cast<int>(Strip.size()));
    Mode = PropModeAppend;
    Strip.clear();
  };
  try {
    for (const TIconEntry& Image : Icon.Images()) {
      const auto Width = static_cast<std::size_t>(Image.Width);
      if (Strip.size() + 2 > kStripLongs) Write();
      Strip.push_back(Width);
      Strip.push_back(static_cast<unsigned long>(Image.Height));
      DecodeIconRows(Image, [&](const std::uint32_t* Row) {
        if (Strip.size() + Width > kStripLongs) Write();
        Strip.insert(Strip.end(), Row, Row + Width);
      });
    }
    if (!Strip.empty()) Write();
  } catch (const EInvalidGraphic& E) {
    // Half an icon is none: the window goes without.
    XDeleteProperty(Dpy, W, Atoms.NetWmIcon);
    std::fprintf(stderr, "veltrix: the window's icon: %s\n", E.Message().c_str());
  }
}

void TX11Backend::WaitMessages(int TimeoutMs) {
  const bool Queued = XPending(Dpy) > 0;
  PollFds.assign(1, pollfd{ConnectionNumber(Dpy), POLLIN, 0});
  int Timeout = Queued ? 0 : TimeoutMs;
  if (Accessible) Accessible->Prepare(PollFds, Timeout);
  // Last, after the bridge's: the news that a program started has ended.
  const int ChildEvents = Programs.ChildEvents();
  if (ChildEvents >= 0) PollFds.push_back(pollfd{ChildEvents, POLLIN, 0});
  if (!Queued || PollFds.size() > 1) {
    if (poll(PollFds.data(), PollFds.size(), Timeout) < 0 && errno != EINTR)
      std::perror("veltrix: poll");
  }
  if (Accessible) Accessible->Dispatch(PollFds.data() + 1);
  if (ChildEvents >= 0 && PollFds.back().revents)
    for (const TStartFailure& Failure : Programs.Reap())
      if (Events) Events->ProgramFailed(Failure);
  while (XPending(Dpy)) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    DispatchEvent(Event);
  }
  // Exposed is set as the first expose is painted, so the bridge starts after that frame, and
  // the icon and the keyboard's repeat are set after it, their round trips with them.
  if (Exposed && !StartupEnded) {
    EndStartReading();
    // The window is on the screen: the desktop's launch feedback can end.
    if (!Startup.Id.empty()) SendStartupComplete(Dpy, Atoms, Visual.Root, Startup.Id);
    StartupEnded = true;
  }
  if (Exposed && !RepeatSet) {
    // A held key then repeats as presses with one release at the end, not as release-press
    // pairs.
    XkbSetDetectableAutoRepeat(Dpy, True, nullptr);
    RepeatSet = true;
  }
  if (Exposed && !PendingIcon.Empty()) SetIcon(Main, std::exchange(PendingIcon, {}));
  if (Tree && Exposed && !AccessibleTried) StartAccessible();
}

void TX11Backend::StartAccessible() {
  AccessibleTried = true;
  Accessible = TDesktopAccessible::Start(
      *Tree, Focused,
      [this] {
        return TWindowPlace{ClientSize, ClientOrigin()};
      },
      [this] { return Dialog != nullptr; }, [this] { return RootWindowBus(Dpy); });
}

void TX11Backend::SetAccessibleTree(TAccessibleTree* NewTree) {
  if (Accessible && !NewTree) Accessible->TreeGone();
  Tree = NewTree;
}

void TX11Backend::AccessibleChanged(int Child, TAccessibleChange Change) {
  if (Accessible) Accessible->Changed(Child, Change);
}

void TX11Backend::DispatchEvent(XEvent& Event) {
  if (Screen.TakeCompletion(Event) || DispatchPopupEvent(Event) || DispatchDialogEvent(Event))
    return;
  if (Event.type == KeymapNotify) return OnKeymap(Event.xkeymap);  // names no window: the main's
  if (Instance.TakeEvent(Event, FrontWindow())) return;
  if (Event.xany.window == Main && Main) DispatchWindowEvent(Event, Dialog != nullptr);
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
      OnFocus(Event.xfocus, Modal);
      return;
    case EnterNotify:
    case LeaveNotify:
      OnCrossing(Event.xcrossing, Modal);
      return;
    case ClientMessage:
      // Answered while a box is open too: the launcher still runs.
      if (IsPing(Atoms, Event)) return AnswerPing(Dpy, Visual.Root, Event);
      break;
  }
  if (Modal || !Events) return;
  if (Event.type == ButtonPress || Event.type == KeyPress) {
    SavedUnder = {};  // in use again
    // The user's latest action here, against which a window manager weighs another window's
    // wish to take the focus.
    SetUserTime(Dpy, Atoms, Main, Event.type == ButtonPress ? Event.xbutton.time : Event.xkey.time);
  }
  switch (Event.type) {
    case MotionNotify:
      Events->PointerMoved({Event.xmotion.x, Event.xmotion.y}, ShiftOf(Event.xmotion.state));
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
      if (IsDeleteRequest(Atoms, Event)) Events->CloseRequested();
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
  KeySym Sym = XLookupKeysym(&Copy, 0);
  // The keypad's keys are digits with Num Lock on and move as the main ones without it, as on
  // Windows: the keymap says which for the state, Shift left out (it would turn them around).
  if (IsKeypadKey(Sym))
    XkbLookupKeySym(Dpy, Event.keycode, Event.state & ~ShiftMask, nullptr, &Sym);
  const TKeyCode Key = KeyCodeOf(Sym);
  if (!Key) return;
  const TShiftState Shift = ShiftAfterKey(ShiftOf(Event.state), Key, Press);
  if (Press)
    Events->KeyDown(Key, Shift, WasDown);
  else
    Events->KeyUp(Key, Shift);
}

// The keys held as the window gets the focus (or the pointer): those whose press went to another
// window, a message box that answered on it say, are not pressed here. As on Windows, their
// auto-repeat comes as a repeat and their release as the release of a key never pressed, so the
// key that answered a box does not press the launcher's button behind it.
void TX11Backend::OnKeymap(const XKeymapEvent& Event) {
  for (int Code = 8; Code < 256; ++Code)
    if (Event.key_vector[Code / 8] & (1 << (Code % 8))) KeysDown.set(Code);
}

// Back from another window, the launcher may have missed the pointer's moves: a window manager's
// grab (Alt+Tab) takes the pointer's crossings with it.
void TX11Backend::OnFocus(const XFocusChangeEvent& Event, bool Modal) {
  if (Event.type == FocusOut) {
    KeysDown.reset();  // their releases go to another window
    if (Events) Events->FocusLost();
  }
  if (!IsOwnFocusChange(Event)) return;
  const bool Regained = Event.type == FocusIn && !Focused && FocusedBefore;
  Focused = Event.type == FocusIn;
  FocusedBefore |= Focused;
  if (Accessible) Accessible->WindowActive(Focused);
  if (Regained && !Modal && Events) Events->PointerMayHaveMoved();
}

// Whether the pointer is in the window follows every crossing, a box's time included. A grab's
// start (a window manager's, for a click that raises the window, say) is no leaving for the
// buttons: the pointer is still there, and the grab's end tells where it went.
void TX11Backend::OnCrossing(const XCrossingEvent& Event, bool Modal) {
  PointerInside = Event.type == EnterNotify;
  if (Modal || !Events) return;
  if (PointerInside)
    // The window appearing under a still pointer lights the button there.
    Events->PointerMoved({Event.x, Event.y}, ShiftOf(Event.state));
  else if (Event.mode != NotifyGrab)
    Events->PointerLeft();
}

// An expose series (count > 0 means more follow) becomes one paint of its bounding box.
void TX11Backend::OnExpose(const XExposeEvent& Event, bool Restore) {
  const TRect Area{Event.x, Event.y, Event.x + Event.width, Event.y + Event.height};
  if (Restore)
    PutBack(Area);
  else
    PendingExpose = PendingExpose.Union(Area);
  if (Event.count > 0 || !Events || PendingExpose.IsEmpty()) return;
  const bool Uncovered = std::exchange(Exposed, true);
  Events->Paint(std::exchange(PendingExpose, {}));
  // What covered the window may have had the pointer's moves.
  if (Uncovered && !Dialog) Events->PointerMayHaveMoved();
}

TPoint TX11Backend::ClientOrigin() {
  if (!Main) return {};
  int X = 0, Y = 0;
  Window Child;
  XTranslateCoordinates(Dpy, Main, Visual.Root, 0, 0, &X, &Y, &Child);
  return {X, Y};
}

std::optional<TPoint> TX11Backend::PointerPosition() {
  if (!Main || !PointerInside) return std::nullopt;
  Window Root = 0, Child = 0;
  int RootX = 0, RootY = 0, X = 0, Y = 0;
  unsigned Mask = 0;
  if (!XQueryPointer(Dpy, Main, &Root, &Child, &RootX, &RootY, &X, &Y, &Mask)) return std::nullopt;
  return TPoint{X, Y};
}

TSize TX11Backend::ScreenSize() {
  return {DisplayWidth(Dpy, Visual.ScreenNo), DisplayHeight(Dpy, Visual.ScreenNo)};
}

std::vector<TMonitor> TX11Backend::MonitorsAroundWindow() {
  return MonitorsAround(Monitors(), ClientOrigin());
}

std::vector<TMonitor> TX11Backend::Monitors() {
  return QueryMonitors(
      Dpy, Visual.Root, ScreenSize(),
      {Extensions.Randr, Extensions.Xinerama, Atoms.NetWorkarea, Atoms.NetCurrentDesktop});
}

void TX11Backend::Present(const TFramebuffer& Frame, const TRect& Rect) {
  // Until the first expose the window is not on the screen; that expose asks for all of it.
  if (!Main || !Exposed) return;
  const TRect Area = Screen.Put(Main, Gc, Frame, Rect);
  if (Area.IsEmpty()) return;
  ShownFrame = &Frame;
  // What went to the server, for the tests that check no event copies the whole frame.
  if (TracePresent)
    std::fprintf(stderr, "veltrix: present %d %d %d %d\n", Area.Left, Area.Top, Area.Width(),
                 Area.Height());
}

void TX11Backend::PutBack(const TRect& Area) {
  if (ShownFrame) Present(*ShownFrame, Area);
}

std::uint64_t TX11Backend::NowMs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<std::uint64_t>(Now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(Now.tv_nsec) / 1000000;
}

}  // namespace vcl
