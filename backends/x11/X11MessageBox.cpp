// The modal message box: its layout, its window, its drawing and its input.
#include "backends/x11/X11MessageBox.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>

#include "backends/x11/X11ErrorTrap.h"
#include "backends/x11/X11Font.h"
#include "backends/x11/X11Input.h"
#include "backends/x11/X11Visual.h"
#include "backends/x11/X11WindowHints.h"
#include "vcl/backend/Backend.h"

namespace vcl {

namespace {

// In 96-dpi units, drawn at the screen's scale (Px).
constexpr int Margin = 12;
constexpr int MaxTextWidth = 560;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int ButtonGap = 8;

constexpr TColor ButtonFace = RGB(225, 225, 225);
constexpr TColor ButtonFaceDown = RGB(204, 228, 247);
constexpr TColor ButtonEdge = RGB(173, 173, 173);
constexpr TColor DefaultButtonEdge = RGB(0, 120, 215);

// Lines no wider than MaxWidth where the words allow; explicit line breaks are kept. Split by
// hand: string streams would bring the C++ locales, a sixth of the program, into it.
template <class Measure>
std::vector<std::string> WrapText(const std::string& Text, int MaxWidth, Measure Width) {
  static const char Blanks[] = " \t\v\f\r";
  std::vector<std::string> Lines;
  for (std::size_t Start = 0; Start < Text.size();) {
    const std::size_t End = std::min(Text.find('\n', Start), Text.size());
    std::string Line;
    for (std::size_t At = Text.find_first_not_of(Blanks, Start); At < End;
         At = Text.find_first_not_of(Blanks, At)) {
      const std::size_t WordEnd = std::min(Text.find_first_of(Blanks, At), End);
      const std::string Word = Text.substr(At, WordEnd - At);
      std::string Longer = Line.empty() ? Word : Line + " " + Word;
      if (!Line.empty() && Width(Longer) > MaxWidth) {
        Lines.push_back(Line);
        Line = Word;
      } else {
        Line = Longer;
      }
      At = WordEnd;
    }
    Lines.push_back(Line);
    Start = End + 1;
  }
  return Lines;
}

struct TBoxButton {
  const char* Label;
  int Answer;
  int X, Y, Width, Height;
};

// The box while it is open: its window, its wrapped text and its buttons. It frees its window,
// GC and text drawing however the box ends.
class TBox final : public TX11OpenBox {
 public:
  explicit TBox(const TX11BoxRequest& Request)
      : R(Request), Dpy(Request.Visual.Dpy), CancelAnswer(Request.WithCancel ? IDCANCEL : IDOK) {}
  ~TBox() {
    R.Font.FreeDrawing(Draw);
    if (Gc) XFreeGC(Dpy, Gc);
    if (W) XDestroyWindow(Dpy, W);
    XFlush(Dpy);
  }
  TBox(const TBox&) = delete;
  TBox& operator=(const TBox&) = delete;

  void Layout();
  void CreateWindow();
  // Where the box and its frame cover the owner's client area.
  TRect Covered();

  Window Handle() const override { return W; }
  void Dispatch(XEvent& Event) override;
  bool Answered() const override { return Answer != 0; }
  int TheAnswer() const { return Answer; }

  std::string Name() const override { return R.Caption; }
  int ChildCount() const override { return static_cast<int>(Buttons.size()); }
  TAccessibleItem Child(int Index) const override;
  TAccessibleStates States(int Index) const override;
  // As Enter on it does.
  void DoDefaultAction(int Index) override { Answer = Buttons[static_cast<size_t>(Index)].Answer; }
  std::string Text() const override { return R.Text; }
  TRect ScreenArea() const override;
  bool Active() const override { return HasFocus; }

 private:
  int Px(int Units) const { return R.Scale.ToDevice(Units); }
  void DrawAll();
  void DrawButton(const TBoxButton& B, bool Down);
  int ButtonAt(int X, int Y) const;
  void OnKey(XKeyEvent& Event);
  void MoveFocus(int Step);
  void TakeFocus();

  const TX11BoxRequest& R;
  Display* Dpy;
  Window W = 0;
  GC Gc = nullptr;
  XftDraw* Draw = nullptr;
  std::vector<std::string> Lines;
  int Width = 0, Height = 0;
  int TextAreaHeight = 0;
  int LineHeight = 0;
  std::vector<TBoxButton> Buttons;  // the first is the default
  int Focus = 0;                    // the button Enter and Space press
  int CancelAnswer;                 // the answer of Escape and of closing the box
  int Pressed = -1;                 // the button held down, if any
  int Answer = 0;                   // set when the box is done
  bool WantsFocus = true;           // the keyboard's focus has not been given to the box yet
  bool HasFocus = false;            // it has the keyboard's focus
};

// A white text area above a grey bar with the buttons at its right, the default first.
void TBox::Layout() {
  const TX11Font& Font = R.Font;
  Lines =
      WrapText(R.Text, Px(MaxTextWidth), [&Font](const std::string& S) { return Font.Width(S); });
  LineHeight = Font.LineHeight();
  int TextBlockWidth = 0;
  for (const std::string& Line : Lines) TextBlockWidth = std::max(TextBlockWidth, Font.Width(Line));

  Buttons.push_back({"OK", IDOK, 0, 0, Px(ButtonWidth), Px(ButtonHeight)});
  if (R.WithCancel)
    Buttons.push_back({"Cancel", IDCANCEL, 0, 0, Px(ButtonWidth), Px(ButtonHeight)});
  const int Count = static_cast<int>(Buttons.size());
  const int ButtonsWidth = Count * Px(ButtonWidth) + (Count - 1) * Px(ButtonGap);

  Width = std::max(TextBlockWidth, ButtonsWidth) + 2 * Px(Margin);
  TextAreaHeight = 2 * Px(Margin) + static_cast<int>(Lines.size()) * LineHeight;
  Height = TextAreaHeight + Px(ButtonHeight) + 2 * Px(Margin);
  int X = Width - Px(Margin) - ButtonsWidth;
  for (TBoxButton& B : Buttons) {
    B.X = X;
    B.Y = TextAreaHeight + Px(Margin);
    X += Px(ButtonWidth) + Px(ButtonGap);
  }
}

// Centred over the owner's client area, on its monitor.
void TBox::CreateWindow() {
  const TX11Visual& V = R.Visual;
  const auto [X, Y] = PlaceOver(R.OwnerArea, {Width, Height}, R.Monitors);

  XSetWindowAttributes Attrs{};
  Attrs.colormap = V.Cmap;
  Attrs.border_pixel = 0;
  Attrs.background_pixel = V.PixelOf(DefaultSysColor(COLOR_BTNFACE));
  Attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                     FocusChangeMask | StructureNotifyMask;
  W = XCreateWindow(Dpy, V.Root, X, Y, Width, Height, 0, V.Depth, InputOutput, V.Vis,
                    CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &Attrs);
  SetTitle(Dpy, R.Atoms, W, R.Caption);
  XWMHints WmHints{};
  WmHints.flags = InputHint | StateHint;
  WmHints.input = True;
  WmHints.initial_state = NormalState;
  XSetWMHints(Dpy, W, &WmHints);
  SetFixedSize(Dpy, W, X, Y, Width, Height, GravityFor({X, Y}, {Width, Height}, R.Monitors));
  Atom DeleteWindow = R.Atoms.WmDeleteWindow;
  XSetWMProtocols(Dpy, W, &DeleteWindow, 1);
  SetWindowType(Dpy, R.Atoms, W, R.Atoms.NetWmWindowTypeDialog);
  SetDialogDecorations(Dpy, R.Atoms, W);
  Atom Modal = R.Atoms.NetWmStateModal;
  XChangeProperty(Dpy, W, R.Atoms.NetWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Modal), 1);
  if (R.Owner) XSetTransientForHint(Dpy, W, R.Owner);

  R.Identify(W, false);

  Gc = XCreateGC(Dpy, W, 0, nullptr);
  Draw = R.Font.NewDrawing(W);
  XMapRaised(Dpy, W);
  XFlush(Dpy);
  R.Identify(W, true);
}

void TBox::Dispatch(XEvent& Event) {
  switch (Event.type) {
    case Expose:
      if (Event.xexpose.count == 0) DrawAll();
      if (WantsFocus) TakeFocus();
      break;
    case MapNotify:
      // Enter and Escape must work even where no window manager hands out the focus.
      TakeFocus();
      break;
    case UnmapNotify:
      // A window manager that minimises the box anyway (its hints say it may not) takes the
      // launcher with it, and nothing would be left on the screen to answer: show both again.
      if (R.Owner) XMapWindow(Dpy, R.Owner);
      XMapRaised(Dpy, W);
      break;
    case ButtonPress:
      if (Event.xbutton.button == Button1) {
        Pressed = ButtonAt(Event.xbutton.x, Event.xbutton.y);
        if (Pressed >= 0) DrawButton(Buttons[Pressed], true);
      }
      break;
    case ButtonRelease:
      if (Event.xbutton.button == Button1 && Pressed >= 0) {
        const TBoxButton& B = Buttons[Pressed];
        DrawButton(B, false);
        if (ButtonAt(Event.xbutton.x, Event.xbutton.y) == Pressed) Answer = B.Answer;
        Pressed = -1;
      }
      break;
    case KeyPress:
      OnKey(Event.xkey);
      break;
    case FocusIn:
    case FocusOut:
      if (IsOwnFocusChange(Event.xfocus)) HasFocus = Event.type == FocusIn;
      break;
    case ClientMessage:
      if (IsDeleteRequest(R.Atoms, Event)) Answer = CancelAnswer;
      break;
  }
}

// Tab, Shift+Tab and the arrows move the focus between the buttons, Enter and Space press the
// focused one, Escape cancels.
void TBox::OnKey(XKeyEvent& Event) {
  switch (XLookupKeysym(&Event, 0)) {
    case XK_Return:
    case XK_KP_Enter:
    case XK_space:
      Answer = Buttons[Focus].Answer;
      break;
    case XK_Escape:
      Answer = CancelAnswer;
      break;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      MoveFocus(Event.state & ShiftMask ? -1 : 1);
      break;
    case XK_Right:
    case XK_Down:
      MoveFocus(1);
      break;
    case XK_Left:
    case XK_Up:
      MoveFocus(-1);
      break;
  }
}

void TBox::MoveFocus(int Step) {
  const int Count = static_cast<int>(Buttons.size());
  Focus = (Focus + Step + Count) % Count;
  for (const TBoxButton& B : Buttons) DrawButton(B, false);
}

// A window manager that reparents the box may report it mapped before its frame is, and a
// window that is not viewable cannot take the focus (BadMatch): the first expose, which comes
// when it is viewable, tries again.
void TBox::TakeFocus() {
  TXErrorTrap Trap(Dpy);
  XSetInputFocus(Dpy, W, RevertToParent, CurrentTime);
  WantsFocus = Trap.Failed();
}

TRect TBox::Covered() {
  int X = 0, Y = 0;
  Window Child;
  XTranslateCoordinates(Dpy, W, R.Owner, 0, 0, &X, &Y, &Child);
  // The window manager's frame around it: left, right, top, bottom.
  long Frame[4] = {0, 0, 0, 0};
  Atom Type;
  int Format;
  unsigned long Count, After;
  unsigned char* Data = nullptr;
  if (XGetWindowProperty(Dpy, W, R.Atoms.NetFrameExtents, 0, 4, False, XA_CARDINAL, &Type, &Format,
                         &Count, &After, &Data) == Success &&
      Data && Format == 32 && Count == 4)
    std::copy_n(reinterpret_cast<long*>(Data), 4, Frame);
  if (Data) XFree(Data);
  return TRect{static_cast<int>(X - Frame[0]), static_cast<int>(Y - Frame[2]),
               static_cast<int>(X + Width + Frame[1]), static_cast<int>(Y + Height + Frame[3])}
      .Intersect({0, 0, R.OwnerArea.Width(), R.OwnerArea.Height()});
}

TAccessibleItem TBox::Child(int Index) const {
  const TBoxButton& B = Buttons[static_cast<size_t>(Index)];
  return {B.Label, "", arPushButton, {B.X, B.Y, B.X + B.Width, B.Y + B.Height}, States(Index)};
}

TAccessibleStates TBox::States(int Index) const {
  TAccessibleStates States;
  States.Focusable = true;
  States.Focused = Index == Focus;
  States.Pressed = Index == Pressed;
  return States;
}

TRect TBox::ScreenArea() const {
  int X = 0, Y = 0;
  Window Child;
  XTranslateCoordinates(Dpy, W, R.Visual.Root, 0, 0, &X, &Y, &Child);
  return {X, Y, X + Width, Y + Height};
}

int TBox::ButtonAt(int X, int Y) const {
  for (size_t I = 0; I < Buttons.size(); ++I) {
    const TBoxButton& B = Buttons[I];
    if (X >= B.X && X < B.X + B.Width && Y >= B.Y && Y < B.Y + B.Height) return static_cast<int>(I);
  }
  return -1;
}

void TBox::DrawAll() {
  const TX11Visual& V = R.Visual;
  XSetForeground(Dpy, Gc, V.PixelOf(DefaultSysColor(COLOR_WINDOW)));
  XFillRectangle(Dpy, W, Gc, 0, 0, Width, TextAreaHeight);
  XSetForeground(Dpy, Gc, V.PixelOf(DefaultSysColor(COLOR_BTNFACE)));
  XFillRectangle(Dpy, W, Gc, 0, TextAreaHeight, Width, (Height - TextAreaHeight));
  int Y = Px(Margin);
  for (const std::string& Line : Lines) {
    R.Font.Draw(W, Draw, Px(Margin), Y, Line);
    Y += LineHeight;
  }
  for (const TBoxButton& B : Buttons) DrawButton(B, false);
  XFlush(Dpy);
}

// The focused button is the default one, and carries the dotted focus cue.
void TBox::DrawButton(const TBoxButton& B, bool Down) {
  const TX11Visual& V = R.Visual;
  const bool IsDefault = &B == &Buttons[Focus];
  XSetForeground(Dpy, Gc, V.PixelOf(Down ? ButtonFaceDown : ButtonFace));
  XFillRectangle(Dpy, W, Gc, B.X, B.Y, B.Width, B.Height);
  XSetForeground(Dpy, Gc, V.PixelOf(IsDefault ? DefaultButtonEdge : ButtonEdge));
  // The edge is one unit wide, two for the default button: rings of one pixel, one inside the
  // other, as many as the scale makes of it.
  const int Edge = Px(IsDefault ? 2 : 1);
  for (int I = 0; I < Edge; ++I)
    XDrawRectangle(Dpy, W, Gc, B.X + I, B.Y + I, B.Width - 1 - 2 * I, B.Height - 1 - 2 * I);
  const std::string Label = B.Label;
  R.Font.Draw(W, Draw, B.X + (B.Width - R.Font.Width(Label)) / 2, B.Y + (B.Height - LineHeight) / 2,
              Label);
  if (IsDefault) {
    XSetForeground(Dpy, Gc, V.PixelOf(clBlack));
    XSetLineAttributes(Dpy, Gc, Px(1) > 1 ? static_cast<unsigned>(Px(1)) : 0, LineOnOffDash,
                       CapButt, JoinMiter);
    const char Dots[] = {static_cast<char>(Px(1)), static_cast<char>(Px(1))};
    XSetDashes(Dpy, Gc, 0, Dots, 2);
    XDrawRectangle(Dpy, W, Gc, B.X + Px(3), B.Y + Px(3), B.Width - 1 - 2 * Px(3),
                   B.Height - 1 - 2 * Px(3));
    XSetLineAttributes(Dpy, Gc, 0, LineSolid, CapButt, JoinMiter);
  }
  XFlush(Dpy);
}

}  // namespace

// A repaint of the launcher that throws leaves the loop with the box closed and the one around
// it, if any, open again.
TX11BoxAnswer RunMessageBox(const TX11BoxRequest& Request) {
  Request.Font.Ensure();  // without a font the box still shows, and its buttons still answer
  TBox Box(Request);
  Box.Layout();
  Box.CreateWindow();
  Request.Serve(Box);
  return {Box.TheAnswer(), Request.Owner ? Box.Covered() : TRect{}};
}

}  // namespace vcl
