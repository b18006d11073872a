// The modal message box: a dialog window over the launcher with the text and its buttons, run
// by a nested event loop that keeps the launcher repainted but deaf to the pointer.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>

#include "backends/x11/X11Backend.h"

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

}  // namespace

int TX11Backend::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  return RunDialog(Text, Caption, (Flags & 0xF) == MB_OKCANCEL);
}

void TX11Backend::ShowError(const std::string& Text, const std::string& Caption) {
  std::fprintf(stderr, "veltrix: %s\n", Text.c_str());
  RunDialog(Text, Caption, false);
}

int TX11Backend::RunDialog(const std::string& Text, const std::string& Caption, bool WithCancel) {
  const int Unanswered = WithCancel ? IDCANCEL : IDOK;
  if (!EnsureFont()) return Unanswered;
  HideHint();

  TDialog D(Dpy);
  D.CancelAnswer = Unanswered;
  LayoutDialog(D, Text, WithCancel);
  CreateDialogWindow(D, Caption);

  // A repaint of the launcher that throws leaves the loop with the box closed and the one
  // around it, if any, open again. The accessibility bus is served meanwhile too: a screen
  // reader's call must not wait for the box to close.
  TScopedValue<TDialog*> Open(Dialog, &D);
  while (!D.Answer) WaitMessages(-1);
  if (Main) SavedUnder = DialogArea(D);
  return D.Answer;
}

// A white text area above a grey bar with the buttons at its right, the default first.
void TX11Backend::LayoutDialog(TDialog& D, const std::string& Text, bool WithCancel) {
  D.Lines = WrapText(Text, Px(MaxTextWidth), [this](const std::string& S) { return TextWidth(S); });
  D.LineHeight = Font->ascent + Font->descent;
  int TextBlockWidth = 0;
  for (const std::string& Line : D.Lines)
    TextBlockWidth = std::max(TextBlockWidth, TextWidth(Line));

  D.Buttons.push_back({"OK", IDOK, 0, 0, Px(ButtonWidth), Px(ButtonHeight)});
  if (WithCancel)
    D.Buttons.push_back({"Cancel", IDCANCEL, 0, 0, Px(ButtonWidth), Px(ButtonHeight)});
  const int Count = static_cast<int>(D.Buttons.size());
  const int ButtonsWidth = Count * Px(ButtonWidth) + (Count - 1) * Px(ButtonGap);

  D.Width = std::max(TextBlockWidth, ButtonsWidth) + 2 * Px(Margin);
  D.TextAreaHeight = 2 * Px(Margin) + static_cast<int>(D.Lines.size()) * D.LineHeight;
  D.Height = D.TextAreaHeight + Px(ButtonHeight) + 2 * Px(Margin);
  int X = D.Width - Px(Margin) - ButtonsWidth;
  for (TDialogButton& B : D.Buttons) {
    B.X = X;
    B.Y = D.TextAreaHeight + Px(Margin);
    X += Px(ButtonWidth) + Px(ButtonGap);
  }
}

void TX11Backend::CreateDialogWindow(TDialog& D, const std::string& Caption) {
  // Centred over the launcher's client area, on its monitor, or over the primary monitor when
  // there is no window.
  const std::vector<TMonitor> Screens = Monitors();
  TRect Owner;
  if (Main) {
    const TPoint Origin = ClientOrigin();
    Owner = {Origin.X, Origin.Y, Origin.X + ClientSize.Width, Origin.Y + ClientSize.Height};
  } else {
    Owner = PrimaryMonitor(Screens).WorkArea;
  }
  const auto [X, Y] = PlaceOver(Owner, {D.Width, D.Height}, Screens);

  XSetWindowAttributes Attrs{};
  Attrs.colormap = Cmap;
  Attrs.border_pixel = 0;
  Attrs.background_pixel = PixelOf(SysColor(COLOR_BTNFACE));
  Attrs.event_mask =
      ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
  D.W = XCreateWindow(Dpy, Root, X, Y, D.Width, D.Height, 0, Depth, InputOutput, Vis,
                      CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &Attrs);
  SetTitle(D.W, Caption);
  XWMHints WmHints{};
  WmHints.flags = InputHint | StateHint;
  WmHints.input = True;
  WmHints.initial_state = NormalState;
  XSetWMHints(Dpy, D.W, &WmHints);
  SetFixedSize(D.W, X, Y, D.Width, D.Height, StaticGravity);
  XSetWMProtocols(Dpy, D.W, &Atoms.WmDeleteWindow, 1);
  SetWindowType(D.W, Atoms.NetWmWindowTypeDialog);
  SetDialogDecorations(D.W);
  XChangeProperty(Dpy, D.W, Atoms.NetWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Atoms.NetWmStateModal), 1);
  if (Main) XSetTransientForHint(Dpy, D.W, Main);

  D.Gc = XCreateGC(Dpy, D.W, 0, nullptr);
  D.Draw = Xft.XftDrawCreate(Dpy, D.W, Vis, Cmap);
  XMapRaised(Dpy, D.W);
  XFlush(Dpy);
}

void TX11Backend::DispatchDialogEvent(TDialog& D, XEvent& Event) {
  switch (Event.type) {
    case Expose:
      if (Event.xexpose.count == 0) DrawDialog(D);
      break;
    case MapNotify:
      // Enter and Escape must work even where no window manager hands out the focus.
      XSetInputFocus(Dpy, D.W, RevertToParent, CurrentTime);
      break;
    case UnmapNotify:
      // A window manager that minimises the box anyway (its hints say it may not) takes the
      // launcher with it, and nothing would be left on the screen to answer: show both again.
      if (Main) XMapWindow(Dpy, Main);
      XMapRaised(Dpy, D.W);
      break;
    case ButtonPress:
      if (Event.xbutton.button == Button1) {
        D.Pressed = DialogButtonAt(D, Event.xbutton.x, Event.xbutton.y);
        if (D.Pressed >= 0) DrawDialogButton(D, D.Buttons[D.Pressed], true);
      }
      break;
    case ButtonRelease:
      if (Event.xbutton.button == Button1 && D.Pressed >= 0) {
        const TDialogButton& B = D.Buttons[D.Pressed];
        DrawDialogButton(D, B, false);
        if (DialogButtonAt(D, Event.xbutton.x, Event.xbutton.y) == D.Pressed) D.Answer = B.Answer;
        D.Pressed = -1;
      }
      break;
    case KeyPress:
      OnDialogKey(D, Event.xkey);
      break;
    case ClientMessage:
      if (IsDeleteRequest(Event)) D.Answer = D.CancelAnswer;
      break;
  }
}

// Tab, Shift+Tab and the arrows move the focus between the buttons, Enter and Space press the
// focused one, Escape cancels.
void TX11Backend::OnDialogKey(TDialog& D, XKeyEvent& Event) {
  switch (XLookupKeysym(&Event, 0)) {
    case XK_Return:
    case XK_KP_Enter:
    case XK_space:
      D.Answer = D.Buttons[D.Focus].Answer;
      break;
    case XK_Escape:
      D.Answer = D.CancelAnswer;
      break;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      MoveDialogFocus(D, Event.state & ShiftMask ? -1 : 1);
      break;
    case XK_Right:
    case XK_Down:
      MoveDialogFocus(D, 1);
      break;
    case XK_Left:
    case XK_Up:
      MoveDialogFocus(D, -1);
      break;
  }
}

void TX11Backend::MoveDialogFocus(TDialog& D, int Step) {
  const int Count = static_cast<int>(D.Buttons.size());
  D.Focus = (D.Focus + Step + Count) % Count;
  for (const TDialogButton& B : D.Buttons) DrawDialogButton(D, B, false);
}

TRect TX11Backend::DialogArea(const TDialog& D) {
  int X = 0, Y = 0;
  Window Child;
  XTranslateCoordinates(Dpy, D.W, Main, 0, 0, &X, &Y, &Child);
  // The window manager's frame around it: left, right, top, bottom.
  long Frame[4] = {0, 0, 0, 0};
  Atom Type;
  int Format;
  unsigned long Count, After;
  unsigned char* Data = nullptr;
  if (XGetWindowProperty(Dpy, D.W, Atoms.NetFrameExtents, 0, 4, False, XA_CARDINAL, &Type, &Format,
                         &Count, &After, &Data) == Success &&
      Data && Format == 32 && Count == 4)
    std::copy_n(reinterpret_cast<long*>(Data), 4, Frame);
  if (Data) XFree(Data);
  return TRect{static_cast<int>(X - Frame[0]), static_cast<int>(Y - Frame[2]),
               static_cast<int>(X + D.Width + Frame[1]), static_cast<int>(Y + D.Height + Frame[3])}
      .Intersect({0, 0, ClientSize.Width, ClientSize.Height});
}

int TX11Backend::DialogButtonAt(const TDialog& D, int X, int Y) const {
  for (size_t I = 0; I < D.Buttons.size(); ++I) {
    const TDialogButton& B = D.Buttons[I];
    if (X >= B.X && X < B.X + B.Width && Y >= B.Y && Y < B.Y + B.Height) return static_cast<int>(I);
  }
  return -1;
}

void TX11Backend::DrawDialog(TDialog& D) {
  XSetForeground(Dpy, D.Gc, PixelOf(SysColor(COLOR_WINDOW)));
  XFillRectangle(Dpy, D.W, D.Gc, 0, 0, D.Width, D.TextAreaHeight);
  XSetForeground(Dpy, D.Gc, PixelOf(SysColor(COLOR_BTNFACE)));
  XFillRectangle(Dpy, D.W, D.Gc, 0, D.TextAreaHeight, D.Width, (D.Height - D.TextAreaHeight));
  int Y = Px(Margin);
  for (const std::string& Line : D.Lines) {
    DrawText(D.Draw, Px(Margin), Y, Line);
    Y += D.LineHeight;
  }
  for (const TDialogButton& B : D.Buttons) DrawDialogButton(D, B, false);
  XFlush(Dpy);
}

// The focused button is the default one, and carries the dotted focus cue.
void TX11Backend::DrawDialogButton(TDialog& D, const TDialogButton& B, bool Down) {
  const bool IsDefault = &B == &D.Buttons[D.Focus];
  XSetForeground(Dpy, D.Gc, PixelOf(Down ? ButtonFaceDown : ButtonFace));
  XFillRectangle(Dpy, D.W, D.Gc, B.X, B.Y, B.Width, B.Height);
  XSetForeground(Dpy, D.Gc, PixelOf(IsDefault ? DefaultButtonEdge : ButtonEdge));
  // The edge is one unit wide, two for the default button: rings of one pixel, one inside the
  // other, as many as the scale makes of it.
  const int Edge = Px(IsDefault ? 2 : 1);
  for (int I = 0; I < Edge; ++I)
    XDrawRectangle(Dpy, D.W, D.Gc, B.X + I, B.Y + I, B.Width - 1 - 2 * I, B.Height - 1 - 2 * I);
  const std::string Label = B.Label;
  DrawText(D.Draw, B.X + (B.Width - TextWidth(Label)) / 2, B.Y + (B.Height - D.LineHeight) / 2,
           Label);
  if (IsDefault) {
    XSetForeground(Dpy, D.Gc, PixelOf(clBlack));
    XSetLineAttributes(Dpy, D.Gc, Px(1) > 1 ? static_cast<unsigned>(Px(1)) : 0, LineOnOffDash,
                       CapButt, JoinMiter);
    const char Dots[] = {static_cast<char>(Px(1)), static_cast<char>(Px(1))};
    XSetDashes(Dpy, D.Gc, 0, Dots, 2);
    XDrawRectangle(Dpy, D.W, D.Gc, B.X + Px(3), B.Y + Px(3), B.Width - 1 - 2 * Px(3),
                   B.Height - 1 - 2 * Px(3));
    XSetLineAttributes(Dpy, D.Gc, 0, LineSolid, CapButt, JoinMiter);
  }
  XFlush(Dpy);
}

}  // namespace vcl
