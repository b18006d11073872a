#include "vcl/Dialogs.h"

#include <algorithm>
#include <utility>

#include "vcl/Graphics.h"
#include "vcl/WindowSettings.h"

namespace vcl {

namespace {

// In 96-dpi units, drawn at the screen's scale.
constexpr int Margin = 12;
constexpr int MaxTextWidth = 560;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int ButtonGap = 8;
constexpr int FocusCueInset = 3;

constexpr TColor ButtonFace = RGB(225, 225, 225);
constexpr TColor ButtonFaceDown = RGB(204, 228, 247);
constexpr TColor ButtonEdge = RGB(173, 173, 173);
constexpr TColor DefaultButtonEdge = RGB(0, 120, 215);

// Lines no wider than MaxWidth where the words allow; explicit line breaks are kept. Split by
// hand: string streams would bring the C++ locales, a sixth of the program, into it.
std::vector<std::string> WrapText(const std::string& Text, int MaxWidth, TTextFont& Font) {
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
      if (!Line.empty() && Font.TextWidth(Longer) > MaxWidth) {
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

// A one-pixel ring just inside Rect.
void FrameRing(TFramebuffer& Frame, const TRect& R, TColor Color) {
  FillFrame(Frame, {R.Left, R.Top, R.Right, R.Top + 1}, Color);
  FillFrame(Frame, {R.Left, R.Bottom - 1, R.Right, R.Bottom}, Color);
  FillFrame(Frame, {R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1}, Color);
  FillFrame(Frame, {R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1}, Color);
}

// A dotted ring just inside Rect, Dot pixels on and Dot off, counted along its edge clockwise from
// the top-left corner, as a dashed line round a rectangle is drawn, Dot pixels wide.
void DottedRing(TFramebuffer& Frame, const TRect& R, int Dot, TColor Color) {
  const int W = R.Width() - 1, H = R.Height() - 1;
  if (W <= 0 || H <= 0) return;
  int Step = 0;
  const auto Walk = [&](int X, int Y, int DX, int DY, int Count) {
    for (int I = 0; I < Count; ++I, ++Step, X += DX, Y += DY)
      if (Step / Dot % 2 == 0) {
        // A wide line lies across its path, as much on either side as the width allows, and
        // covers the pixels between its path's points: going back, the one before each point.
        const int Before = Dot / 2, After = Dot - Before;
        const int Back = Dot > 1 ? 1 : 0;
        const int At = DX ? X - (DX < 0 ? Back : 0) : Y - (DY < 0 ? Back : 0);
        const TRect Dab = DX ? TRect{At, Y - Before, At + 1, Y + After}
                             : TRect{X - Before, At, X + After, At + 1};
        FillFrame(Frame, Dab, Color);
      }
  };
  Walk(R.Left, R.Top, 1, 0, W);
  Walk(R.Right - 1, R.Top, 0, 1, H);
  Walk(R.Right - 1, R.Bottom - 1, -1, 0, W);
  Walk(R.Left, R.Bottom - 1, 0, -1, H);
  if (Dot == 1) return;
  // A dot that goes round a corner is joined there, its outer corner square.
  const auto On = [&](int At) { return At / Dot % 2 == 0; };
  const struct {
    int X, Y, Before, After;
  } Corners[] = {{R.Left, R.Top, Step - 1, 0},
                 {R.Right - 1, R.Top, W - 1, W},
                 {R.Right - 1, R.Bottom - 1, W + H - 1, W + H},
                 {R.Left, R.Bottom - 1, 2 * W + H - 1, 2 * W + H}};
  const int Half = Dot / 2;
  for (const auto& C : Corners)
    if (On(C.Before) && On(C.After))
      FillFrame(Frame, {C.X - Half, C.Y - Half, C.X - Half + Dot, C.Y - Half + Dot}, Color);
}

}  // namespace

TMessageForm::TMessageForm(TBackend& Backend, TTextFont& Font, TScale Scale, std::string Text,
                           std::string Caption, bool WithCancel)
    : FBackend(Backend),
      FFont(Font),
      FScale(Scale),
      FText(std::move(Text)),
      FCaption(std::move(Caption)),
      FCancelAnswer(WithCancel ? IDCANCEL : IDOK) {
  FButtons.push_back({"OK", IDOK, {}});
  if (WithCancel) FButtons.push_back({"Cancel", IDCANCEL, {}});
  Layout();
  DrawAll();
}

// A white text area above a grey bar with the buttons at its right, the default first.
void TMessageForm::Layout() {
  FLines = WrapText(FText, Px(MaxTextWidth), FFont);
  int TextBlockWidth = 0;
  for (const std::string& Line : FLines)
    TextBlockWidth = std::max(TextBlockWidth, FFont.TextWidth(Line));
  const int Count = static_cast<int>(FButtons.size());
  const int ButtonsWidth = Count * Px(ButtonWidth) + (Count - 1) * Px(ButtonGap);

  const int Width = std::max(TextBlockWidth, ButtonsWidth) + 2 * Px(Margin);
  FTextAreaHeight = 2 * Px(Margin) + static_cast<int>(FLines.size()) * FFont.LineHeight();
  const int Height = FTextAreaHeight + Px(ButtonHeight) + 2 * Px(Margin);
  int X = Width - Px(Margin) - ButtonsWidth;
  const int Y = FTextAreaHeight + Px(Margin);
  for (TButton& B : FButtons) {
    B.Bounds = {X, Y, X + Px(ButtonWidth), Y + Px(ButtonHeight)};
    X += Px(ButtonWidth) + Px(ButtonGap);
  }
  FFrame = TFramebuffer(Width, Height);
}

int TMessageForm::ShowModal(const TRect& Owner) {
  const TSize Size{FFrame.Width, FFrame.Height};
  const std::vector<TMonitor> Monitors = FBackend.MonitorsAroundWindow();
  TPoint At{Owner.Left + (Owner.Width() - Size.Width) / 2,
            Owner.Top + (Owner.Height() - Size.Height) / 2};
  if (!Monitors.empty()) At = PlaceOver(Owner, Size, Monitors);
  const TRect Bounds{At.X, At.Y, At.X + Size.Width, At.Y + Size.Height};
  FWindow = FBackend.OpenDialog({FCaption, Bounds}, *this, *this, FText);
  if (!FWindow) return FCancelAnswer;
  // However the loop ends (a repaint of the launcher may throw), the dialog goes with the form.
  while (!FAnswer) FBackend.WaitMessages(-1);
  FWindow.reset();
  return FAnswer;
}

void TMessageForm::DrawAll() {
  const TColor Window = FBackend.SysColor(COLOR_WINDOW);
  const TColor Face = FBackend.SysColor(COLOR_BTNFACE);
  const TColor Ink = FBackend.SysColor(COLOR_WINDOWTEXT);
  FillFrame(FFrame, {0, 0, FFrame.Width, FTextAreaHeight}, Window);
  FillFrame(FFrame, {0, FTextAreaHeight, FFrame.Width, FFrame.Height}, Face);
  int Y = Px(Margin);
  for (const std::string& Line : FLines) {
    FFont.DrawText(FFrame, FFrame.Bounds(), {Px(Margin), Y}, Line, Ink);
    Y += FFont.LineHeight();
  }
  for (int I = 0; I < ChildCount(); ++I) DrawButton(I);
}

// The focused button is the default one: a wider, blue edge and the dotted focus cue.
void TMessageForm::DrawButton(int Index) {
  const TButton& B = FButtons[static_cast<std::size_t>(Index)];
  const bool IsDefault = Index == FFocus;
  FillFrame(FFrame, B.Bounds,
            Index == FPressed && FPressedUnderPointer ? ButtonFaceDown : ButtonFace);
  // The edge is one unit wide, two for the default button: rings of one pixel, one inside the
  // other, as many as the scale makes of it.
  const int Edge = Px(IsDefault ? 2 : 1);
  for (int I = 0; I < Edge; ++I)
    FrameRing(FFrame,
              {B.Bounds.Left + I, B.Bounds.Top + I, B.Bounds.Right - I, B.Bounds.Bottom - I},
              IsDefault ? DefaultButtonEdge : ButtonEdge);
  const std::string Label = B.Label;
  FFont.DrawText(FFrame, B.Bounds,
                 {B.Bounds.Left + (B.Bounds.Width() - FFont.TextWidth(Label)) / 2,
                  B.Bounds.Top + (B.Bounds.Height() - FFont.LineHeight()) / 2},
                 Label, FBackend.SysColor(COLOR_WINDOWTEXT));
  if (IsDefault) {
    const int Inset = Px(FocusCueInset);
    DottedRing(FFrame,
               {B.Bounds.Left + Inset, B.Bounds.Top + Inset, B.Bounds.Right - Inset,
                B.Bounds.Bottom - Inset},
               std::max(1, Px(1)), clBlack);
  }
}

void TMessageForm::Show(const TRect& Area) {
  if (FWindow) FWindow->Present(FFrame, Area);
}

void TMessageForm::Paint(const TRect& Area) { Show(Area); }

int TMessageForm::ButtonAt(TPoint At) const {
  for (int I = 0; I < ChildCount(); ++I)
    if (FButtons[static_cast<std::size_t>(I)].Bounds.Contains(At)) return I;
  return -1;
}

void TMessageForm::ButtonDown(TMouseButton Button, TPoint At, TShiftState) {
  if (Button != mbLeft) return;
  FPressed = ButtonAt(At);
  if (FPressed < 0) return;
  FPressedUnderPointer = true;
  DrawButton(FPressed);
  Show(FButtons[static_cast<std::size_t>(FPressed)].Bounds);
}

// A held button looks pressed only while the pointer is on it, where its release answers.
void TMessageForm::PointerMoved(TPoint At, TShiftState) {
  if (FPressed < 0 || (ButtonAt(At) == FPressed) == FPressedUnderPointer) return;
  FPressedUnderPointer = !FPressedUnderPointer;
  DrawButton(FPressed);
  Show(FButtons[static_cast<std::size_t>(FPressed)].Bounds);
}

// A release answers where the press began on the same button.
void TMessageForm::ButtonUp(TMouseButton Button, TPoint At, TShiftState) {
  if (Button != mbLeft || FPressed < 0) return;
  const int Pressed = std::exchange(FPressed, -1);
  DrawButton(Pressed);
  Show(FButtons[static_cast<std::size_t>(Pressed)].Bounds);
  if (ButtonAt(At) == Pressed) FAnswer = FButtons[static_cast<std::size_t>(Pressed)].Answer;
}

void TMessageForm::CaptureLost() {
  if (FPressed < 0) return;
  const int Pressed = std::exchange(FPressed, -1);
  DrawButton(Pressed);
  Show(FButtons[static_cast<std::size_t>(Pressed)].Bounds);
}

// Tab, Shift+Tab and the arrows move the focus between the buttons, Enter and Space press the
// focused one, Escape cancels.
void TMessageForm::KeyDown(TKeyCode Key, TShiftState Shift, bool) {
  switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
      FAnswer = FButtons[static_cast<std::size_t>(FFocus)].Answer;
      break;
    case VK_ESCAPE:
      FAnswer = FCancelAnswer;
      break;
    case VK_TAB:
      MoveFocus(Shift.Contains(ssShift) ? -1 : 1);
      break;
    case VK_RIGHT:
    case VK_DOWN:
      MoveFocus(1);
      break;
    case VK_LEFT:
    case VK_UP:
      MoveFocus(-1);
      break;
    default:
      break;
  }
}

void TMessageForm::MoveFocus(int Step) {
  const int Count = ChildCount();
  FFocus = (FFocus + Step + Count) % Count;
  for (int I = 0; I < Count; ++I) DrawButton(I);
  Show({0, FTextAreaHeight, FFrame.Width, FFrame.Height});
}

TAccessibleItem TMessageForm::Child(int Index) const {
  const TButton& B = FButtons[static_cast<std::size_t>(Index)];
  return {B.Label, "", arPushButton, B.Bounds, States(Index)};
}

TAccessibleStates TMessageForm::States(int Index) const {
  TAccessibleStates States;
  States.Focusable = true;
  States.Focused = Index == FFocus;
  States.Pressed = Index == FPressed;
  return States;
}

void TMessageForm::DoDefaultAction(int Index) {
  FAnswer = FButtons[static_cast<std::size_t>(Index)].Answer;
}

}  // namespace vcl
