// The message box's dialog: its window and what the window manager is told of it, its focus,
// its events handed to the core, and where it lay over the launcher when it closes; a screen
// reader reads it as a TAccessibleBox.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "backends/desktop/AccessibleWindow.h"
#include "backends/x11/X11Backend.h"
#include "backends/x11/X11ErrorTrap.h"
#include "backends/x11/X11Input.h"

namespace vcl {

class TX11Dialog final : public TOwnedWindow, public TAccessibleBox {
 public:
  TX11Dialog(TX11Backend& Backend, TWindowEvents& Events, TAccessibleTree& Tree, std::string Text)
      : B(Backend),
        Dpy(Backend.Dpy),
        Events(Events),
        Tree(Tree),
        BoxText(std::move(Text)),
        Image(Backend.Visual, {}) {}
  ~TX11Dialog() override;
  TX11Dialog(const TX11Dialog&) = delete;
  TX11Dialog& operator=(const TX11Dialog&) = delete;

  bool Open(const TOwnedWindowSettings& Settings);
  Window Handle() const { return W; }
  void Dispatch(XEvent& Event);

  void Present(const TFramebuffer& Frame, const TRect& Rect) override {
    Image.Put(W, Gc, Frame, Rect);
    XFlush(Dpy);
  }

  std::string Name() const override { return Tree.Name(); }
  int ChildCount() const override { return Tree.ChildCount(); }
  TAccessibleItem Child(int Index) const override { return Tree.Child(Index); }
  TAccessibleStates States(int Index) const override { return Tree.States(Index); }
  void DoDefaultAction(int Index) override { Tree.DoDefaultAction(Index); }
  std::string Text() const override { return BoxText; }
  TWindowPlace Place() const override;
  bool Active() const override { return HasFocus; }

 private:
  void TakeFocus();
  // Where the box and its frame cover the owner's client area.
  TRect Covered();

  TX11Backend& B;
  Display* const Dpy;
  TWindowEvents& Events;
  TAccessibleTree& Tree;
  const std::string BoxText;
  Window W = 0;
  TSize Size;
  GC Gc = nullptr;
  TX11ScreenImage Image;        // not shared: a box is small, and sharing costs a round trip
  TX11Dialog* Outer = nullptr;  // the box this one opened over, if any
  bool WantsFocus = true;       // the keyboard's focus has not been given to the box yet
  bool HasFocus = false;        // it has the keyboard's focus
};

// Centred over the owner's client area where the core placed it; the window manager is told
// it is a modal dialog of the launcher, with the launcher's class and icon, moving and closing
// alone.
bool TX11Dialog::Open(const TOwnedWindowSettings& Settings) {
  const TX11Visual& V = B.Visual;
  const TPoint Origin = B.ClientOrigin();
  const TRect Box = Settings.Bounds.Offset(Origin.X, Origin.Y);
  const int X = Box.Left, Y = Box.Top;
  Size = {std::max(1, Box.Width()), std::max(1, Box.Height())};
  const std::vector<TMonitor> Monitors = B.Monitors();

  XSetWindowAttributes Attrs{};
  Attrs.colormap = V.Cmap;
  Attrs.border_pixel = 0;
  Attrs.background_pixel = V.PixelOf(DefaultSysColor(COLOR_BTNFACE));
  // The pointer's moves matter only while a button is held: the held button looks pressed
  // only while the pointer is on it.
  Attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask |
                     KeyPressMask | FocusChangeMask | StructureNotifyMask;
  W = XCreateWindow(Dpy, V.Root, X, Y, static_cast<unsigned>(Size.Width),
                    static_cast<unsigned>(Size.Height), 0, V.Depth, InputOutput, V.Vis,
                    CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &Attrs);
  const TX11Atoms& Atoms = B.Atoms;
  SetTitle(Dpy, Atoms, W, Settings.Title);
  XWMHints WmHints{};
  WmHints.flags = InputHint | StateHint;
  WmHints.input = True;
  WmHints.initial_state = NormalState;
  XSetWMHints(Dpy, W, &WmHints);
  SetFixedSize(Dpy, W, X, Y, Size.Width, Size.Height, GravityFor({X, Y}, Size, Monitors));
  // Its process and machine, and the ping answered, as the launcher's own window: a desktop
  // that offers to end a program from its box finds which one.
  SetProtocols(Dpy, Atoms, W);
  SetOwnerAndStart(Dpy, Atoms, W, {});
  SetWindowType(Dpy, Atoms, W, Atoms.NetWmWindowTypeDialog);
  SetDialogDecorations(Dpy, Atoms, W);
  Atom Modal = Atoms.NetWmStateModal;
  XChangeProperty(Dpy, W, Atoms.NetWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Modal), 1);
  if (B.Main) {
    XSetTransientForHint(Dpy, W, B.Main);
    B.SetClass(W);
  }
  Gc = XCreateGC(Dpy, W, 0, nullptr);
  if (!Image.Create(Size.Width, Size.Height)) return false;
  XMapRaised(Dpy, W);
  XFlush(Dpy);
  if (B.Main) B.SetIcon(W, B.WindowIcon);

  Outer = std::exchange(B.Dialog, this);
  B.AccessibleBoxChanged();
  return true;
}

// The bus hears of the box around this one, if any, once it is open again.
TX11Dialog::~TX11Dialog() {
  if (B.Dialog == this) {
    if (B.Main) B.SavedUnder = Covered();
    B.Dialog = Outer;
    B.AccessibleBoxChanged();
  }
  if (Gc) XFreeGC(Dpy, Gc);
  Image.Destroy();
  if (W) XDestroyWindow(Dpy, W);
  XFlush(Dpy);
}

void TX11Dialog::Dispatch(XEvent& Event) {
  switch (Event.type) {
    case Expose: {
      const XExposeEvent& E = Event.xexpose;
      Events.Paint({E.x, E.y, E.x + E.width, E.y + E.height});
      if (WantsFocus) TakeFocus();
      break;
    }
    case MapNotify:
      // Enter and Escape must work even where no window manager hands out the focus.
      TakeFocus();
      break;
    case UnmapNotify:
      // A window manager that minimises the box anyway (its hints say it may not) takes the
      // launcher with it, and nothing would be left on the screen to answer: show both again.
      if (B.Main) XMapWindow(Dpy, B.Main);
      XMapRaised(Dpy, W);
      break;
    case ButtonPress:
    case ButtonRelease:
      if (const TXButton* Button = XButtonOf(Event.xbutton.button)) {
        const TPoint At{Event.xbutton.x, Event.xbutton.y};
        const TShiftState Shift = ShiftOf(Event.xbutton.state);
        if (Event.type == ButtonPress)
          Events.ButtonDown(Button->Button, At, Shift);
        else
          Events.ButtonUp(Button->Button, At, Shift);
      }
      break;
    case MotionNotify:
      Events.PointerMoved({Event.xmotion.x, Event.xmotion.y}, ShiftOf(Event.xmotion.state));
      break;
    case KeyPress:
      if (const TKeyCode Key = KeyCodeOf(XLookupKeysym(&Event.xkey, 0)))
        Events.KeyDown(Key, ShiftOf(Event.xkey.state), false);
      break;
    case FocusIn:
    case FocusOut:
      if (IsOwnFocusChange(Event.xfocus)) HasFocus = Event.type == FocusIn;
      break;
    case ClientMessage:
      if (IsDeleteRequest(B.Atoms, Event)) Events.CloseRequested();
      if (IsPing(B.Atoms, Event)) AnswerPing(Dpy, B.Visual.Root, Event);
      break;
  }
}

// A window manager that reparents the box may report it mapped before its frame is, and a
// window that is not viewable cannot take the focus (BadMatch): the first expose, which comes
// when it is viewable, tries again.
void TX11Dialog::TakeFocus() {
  TXErrorTrap Trap(Dpy);
  XSetInputFocus(Dpy, W, RevertToParent, CurrentTime);
  WantsFocus = Trap.Failed();
}

TRect TX11Dialog::Covered() {
  int X = 0, Y = 0;
  Window Child;
  XTranslateCoordinates(Dpy, W, B.Main, 0, 0, &X, &Y, &Child);
  // The window manager's frame around it: left, right, top, bottom.
  long Frame[4] = {0, 0, 0, 0};
  Atom Type;
  int Format;
  unsigned long Count, After;
  unsigned char* Data = nullptr;
  if (XGetWindowProperty(Dpy, W, B.Atoms.NetFrameExtents, 0, 4, False, XA_CARDINAL, &Type, &Format,
                         &Count, &After, &Data) == Success &&
      Data && Format == 32 && Count == 4)
    std::copy_n(reinterpret_cast<long*>(Data), 4, Frame);
  if (Data) XFree(Data);
  return TRect{static_cast<int>(X - Frame[0]), static_cast<int>(Y - Frame[2]),
               static_cast<int>(X + Size.Width + Frame[1]),
               static_cast<int>(Y + Size.Height + Frame[3])}
      .Intersect({0, 0, B.ClientSize.Width, B.ClientSize.Height});
}

// Its client area on the screen, from the X server.
TWindowPlace TX11Dialog::Place() const {
  int X = 0, Y = 0;
  Window Child;
  XTranslateCoordinates(Dpy, W, B.Visual.Root, 0, 0, &X, &Y, &Child);
  return {Size, TPoint{X, Y}};
}

// The launcher's pixels under the box come back as they were when it closes, and the hint is
// away while it is open (the core put it away).
std::unique_ptr<TOwnedWindow> TX11Backend::OpenDialog(const TOwnedWindowSettings& Settings,
                                                      TWindowEvents& DialogEvents,
                                                      TAccessibleTree& Tree,
                                                      const std::string& Text) {
  auto Made = std::make_unique<TX11Dialog>(*this, DialogEvents, Tree, Text);
  if (!Made->Open(Settings)) return nullptr;
  return Made;
}

Window TX11Backend::FrontWindow() const { return Dialog ? Dialog->Handle() : Main; }

bool TX11Backend::DispatchDialogEvent(XEvent& Event) {
  if (!Dialog || Event.xany.window != Dialog->Handle()) return false;
  Dialog->Dispatch(Event);
  AccessibleBoxChanged();
  return true;
}

void TX11Backend::AccessibleBoxChanged() {
  if (Accessible) Accessible->BoxChanged(Dialog);
}

void TX11Backend::LogError(const std::string& Text) {
  std::fprintf(stderr, "veltrix: %s\n", Text.c_str());
}

}  // namespace vcl
