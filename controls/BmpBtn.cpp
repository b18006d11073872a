#include "controls/BmpBtn.h"

#include <array>
#include <cstring>
#include <exception>

#include "vcl/Forms.h"
#include "vcl/Properties.h"

using namespace vcl;

namespace {

// The focus cue: a ring two pixels wide, six in from the edge, so that it lies on the plate
// between the bevel and the lettering.
constexpr int kCueInset = 6;
constexpr int kCueWidth = 2;

// X to the power 2.4, for X from 0 to 1: the fifth root of X^12 by Newton's method, from X^2
// above it. Worked out while compiling, so the program needs no maths library.
constexpr double PowerTwoPointFour(double X) {
  if (X <= 0) return 0;
  double Twelfth = 1;
  for (int I = 0; I < 12; ++I) Twelfth *= X;
  double Root = X * X;
  for (int I = 0; I < 64; ++I) {
    const double Fourth = Root * Root * Root * Root;
    Root -= (Fourth * Root - Twelfth) / (5 * Fourth);
  }
  return Root;
}
static_assert(PowerTwoPointFour(0.5) > 0.18946457081379 &&
              PowerTwoPointFour(0.5) < 0.18946457081380);

// Each 8-bit sRGB value's linear light, as the contrast ratio is measured.
constexpr std::array<double, 256> kLinear = [] {
  std::array<double, 256> Table{};
  for (int C = 0; C < 256; ++C) {
    const double V = C / 255.0;
    Table[C] = V <= 0.04045 ? V / 12.92 : PowerTwoPointFour((V + 0.055) / 1.055);
  }
  return Table;
}();

// Whether black stands out more than white against a colour: its relative luminance is above
// the point where the two contrasts are equal.
bool IsLight(const std::uint8_t* Bgr) {
  const double L = 0.2126 * kLinear[Bgr[2]] + 0.7152 * kLinear[Bgr[1]] + 0.0722 * kLinear[Bgr[0]];
  return L > 0.1791;  // sqrt(1.05 * 0.05) - 0.05
}

// Draws the cue into Picture (at device size, for Scale), each of its pixels black or white
// against the pixel it covers.
void DrawFocusCue(TBitmap& Picture, TScale Scale) {
  const int W = Picture.Width(), H = Picture.Height();
  const int Inset = Scale.ToDevice(kCueInset);
  const int Inner = Scale.ToDevice(kCueInset + kCueWidth);
  for (int Y = Inset; Y < H - Inset; ++Y) {
    const bool Edge = Y < Inner || Y >= H - Inner;
    std::uint8_t* Row = Picture.Row(Y);
    for (int X = Inset; X < W - Inset; ++X) {
      if (!Edge && X == Inner) X = W - Inner;  // skip the inside of the ring
      std::uint8_t* P = Row + X * 3;
      std::memset(P, IsLight(P) ? 0 : 255, 3);
    }
  }
}

TBmpBtn& AsButton(TObject& I) { return static_cast<TBmpBtn&>(I); }

// Stored in this order, after the inherited bounds and hint.
const TPropInfo kBmpBtnProps[] = {
    {"Caption", [](TObject& I, TPropertyReader& R,
                   const TLayoutValue& V) { AsButton(I).Caption = R.String(V); }},
    {"File",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) { AsButton(I).File = R.String(V); }},
    {"bmpNormal",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       R.ReadPicture(*AsButton(I).GetNorBitMap(), V, AsButton(I));
     }},
    {"bmpMoveOn",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       R.ReadPicture(*AsButton(I).GetMovBitMap(), V, AsButton(I));
     }},
    {"bmpPress",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       R.ReadPicture(*AsButton(I).GetPreBitMap(), V, AsButton(I));
     }},
    {"State",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsButton(I).SetStoredState(
           static_cast<TBtnStateEnum>(R.Enum(V, {"ssNull", "ssNormal", "ssMoveOn", "ssPress"})));
     }},
    {"FuncId",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsButton(I).FuncId = static_cast<TBtnFuncId>(
           R.Enum(V, {"ssNotThing", "ssExeFile", "ssExitAp", "ssOpenFile"}));
     }},
    {"Confirm", [](TObject& I, TPropertyReader& R,
                   const TLayoutValue& V) { AsButton(I).Confirm = R.String(V); }},
    {"ConfirmCaption", [](TObject& I, TPropertyReader& R,
                          const TLayoutValue& V) { AsButton(I).ConfirmCaption = R.String(V); }},
    {"OnMouseUp", [](TObject& I, TPropertyReader& R,
                     const TLayoutValue& V) { AsButton(I).OnMouseUp = R.MouseEvent(V); }},
};

}  // namespace

const TClassInfo TBmpBtn::Info =
    MakeClassInfo("TBmpBtn", &TGraphicControl::Info, kBmpBtnProps, CreateInstance<TBmpBtn>);

TBmpBtn::TBmpBtn(TComponent* Owner)
    : TGraphicControl(Owner),
      FNorBitMap(new TBitmap),
      FMovBitMap(new TBitmap),
      FPreBitMap(new TBitmap) {
  TabStop = true;
  FState = ssNull;
  // Empty pictures leave the control in ssNull; its default size is then 100 x 100, in which
  // it paints the placeholder box.
  SetNorBitMap(nullptr);
  SetMovBitMap(nullptr);
  SetPreBitMap(nullptr);
  SetHeight(100);
  SetWidth(100);
}

TBmpBtn::~TBmpBtn() {
  delete FNorBitMap;
  delete FMovBitMap;
  delete FPreBitMap;
}

void TBmpBtn::SetNorBitMap(const TBitmap* Image) {
  FNorBitMap->Assign(Image);
  SetWidth(FNorBitMap->Width());
  SetHeight(FNorBitMap->Height());
  Show(ssNormal);
  FState = ssNormal;
  PaintNow();
}

void TBmpBtn::SetMovBitMap(const TBitmap* Image) {
  FMovBitMap->Assign(Image);
  FMoveOnReadyDpi = 0;
}

void TBmpBtn::SetPreBitMap(const TBitmap* Image) { FPreBitMap->Assign(Image); }

void TBmpBtn::SetState(TBtnStateEnum Value) {
  FState = Value;
  Show(Value);
  PaintNow();
}

void TBmpBtn::SetStoredState(TBtnStateEnum Value) {
  FStateStored = true;
  SetState(Value);
}

// Nothing is painted yet: the form's first paint shows what Show chose.
void TBmpBtn::Loaded() {
  if (FStateStored || FState != ssNull || FNorBitMap->Empty()) return;
  FState = ssNormal;
  Show(ssNormal);
}

const TBitmap* TBmpBtn::PictureOf(TBtnStateEnum State) const {
  switch (State) {
    case ssNormal:
      return FNorBitMap;
    case ssMoveOn:
      return FMovBitMap;
    case ssPress:
      return FPreBitMap;
    default:
      return nullptr;
  }
}

const TBitmap* TBmpBtn::ShownPicture() const {
  return FShown >= shNormal
             ? PictureOf(static_cast<TBtnStateEnum>(int{ssNormal} + FShown - shNormal))
             : nullptr;
}

void TBmpBtn::Show(TBtnStateEnum State) {
  const TBitmap* Picture = PictureOf(State);
  const auto Shown = static_cast<TShown>(shNormal + (State - ssNormal));
  if (!Picture || Picture->Empty() || Shown == FShown) return;
  FShown = Shown;
  Invalidate();
}

void TBmpBtn::PaintNow() {
  const bool FormPaints = Parent() && !Parent()->Loading() && Width() > 0 && Height() > 0;
  if (!FormPaints) return Paint();  // where nothing shows, it draws nothing but keeps its rule
  Invalidate();
  Update();
}

// The picture and the cue are drawn into the frame together, so a picture drawn without the cue
// takes it away pixel for pixel.
void TBmpBtn::DrawPicture(const TBitmap& Picture) {
  if (Picture.Empty() || !FocusCueShown()) {
    Canvas()->Draw(0, 0, Picture);
    return;
  }
  // The cue goes into the picture as the screen shows it, so that it is as sharp as the rest.
  const TRect Device = Canvas()->DeviceRect({0, 0, Picture.Width(), Picture.Height()});
  FCued.Assign(&Picture.ForDevice(Device.Width(), Device.Height()));
  DrawFocusCue(FCued, Canvas()->Scale());
  Canvas()->DrawDevicePicture(0, 0, FCued);
}

void TBmpBtn::Paint() {
  if (FState == ssNull)
    FShown = shPlaceholder;
  else if (const TBitmap* Picture = PictureOf(FState); Picture && Picture->Empty())
    FState = ssNull;  // a state outside the four changes nothing
  switch (FShown) {
    case shNothing:
      break;
    case shPlaceholder:
      DrawNull();
      break;
    default:
      DrawPicture(*ShownPicture());
  }
}

bool TBmpBtn::Opaque() const {
  const TBitmap* Picture = ShownPicture();
  return FState != ssNull && Picture && Picture->Width() == Width() &&
         Picture->Height() == Height();
}

void TBmpBtn::DrawNull() {
  FShown = shPlaceholder;
  Canvas()->Pen.Color = clRed;
  Canvas()->Rectangle(0, 0, Width(), Height());
}

void TBmpBtn::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      CBtnDown(TWMMouse::From(Message));
      break;
    case WM_LBUTTONUP:
      CBtnUp(TWMMouse::From(Message));
      break;
    case WM_LBUTTONDBLCLK:
      CBtnDbl(TWMMouse::From(Message));
      break;
    case CM_MOUSEENTER:
      CBtnEnter(Message);
      break;
    case CM_MOUSELEAVE:
      CBtnLeave(Message);
      break;
    case WM_KEYDOWN:
      CBtnKeyDown(Message);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      CBtnKeyUp(Message);
      break;
    case WM_KILLFOCUS:
      // The window lost the keyboard: the key's release goes elsewhere.
      if (FPressKey) {
        FPressKey = {};
        Release(false);
      }
      break;
    case WM_CAPTURECHANGED:
      // The mouse's press was cut short: its release goes elsewhere.
      if (FMouseHeld) {
        FMouseHeld = false;
        Release(false);
      }
      break;
    case CM_ENTER:
    case CM_EXIT:
    case WM_UPDATEUISTATE:
      CBtnFocus(Message);
      break;
    case CM_PREPARE:
      Message.Result = static_cast<vcl::LRESULT>(PrepareMoveOn(Message.WParam));
      break;
    default:
      TGraphicControl::Dispatch(Message);
  }
}

void TBmpBtn::CBtnEnter(TMessage) {
  FMouseInside = true;
  Show(ssMoveOn);
  FState = ssMoveOn;
}

void TBmpBtn::CBtnLeave(TMessage) {
  FMouseInside = false;
  Show(ssNormal);
  FState = ssNormal;
  FDown = false;
}

// A press by the mouse while a key holds the button down is no second press; the release of that
// key ends it.
void TBmpBtn::CBtnDown(TWMMouse) {
  if (FPressKey) return;
  FMouseHeld = true;
  Show(ssPress);
  FState = ssPress;
  FDown = true;
}

// The pointer-over picture shows again, but State stays as it was (ssPress after a press). It is
// on the screen before the event runs, which may open a modal box or start a program. Only the
// release of a press the mouse made fires.
void TBmpBtn::CBtnUp(TWMMouse Message) {
  if (!FMouseHeld) return;
  FMouseHeld = false;
  Show(ssMoveOn);
  FDown = false;
  Update();
  if (OnMouseUp) OnMouseUp(this, mbLeft, TShiftState(), Message.XPos, Message.YPos);
}

// The second press of a double click shows no pressed picture, but its release fires.
void TBmpBtn::CBtnDbl(TWMMouse) {
  if (!FPressKey) FMouseHeld = true;
}

// Enter and Space press the button as the left mouse button does; their auto-repeat does not
// press it again, nor does a key while the button is held down already.
void TBmpBtn::CBtnKeyDown(TMessage& Message) {
  const auto Key = static_cast<TKeyCode>(Message.WParam);
  if (Key != VK_RETURN && Key != VK_SPACE) return;
  Message.Result = 1;
  if (FPressKey || FMouseHeld || IsKeyRepeat(Message)) return;
  FPressKey = Key;
  ShowPressedAsKey();
}

// Only the release of the key that pressed it fires, and only while it still has the focus
// (losing the focus lets go of the key press). Released with Alt held, it is no key of the
// button's any more: it lets go without firing.
void TBmpBtn::CBtnKeyUp(TMessage& Message) {
  if (!FPressKey || static_cast<TKeyCode>(Message.WParam) != FPressKey) return;
  Message.Result = 1;
  FPressKey = {};
  Release(Message.Msg == WM_KEYUP);
}

// The focus came or went, or the cue showed: the same picture again, with or without the cue.
// While the cue hides, the pixels stay as they are.
void TBmpBtn::CBtnFocus(TMessage Message) {
  if (Message.Msg == CM_EXIT && FPressKey) {
    FPressKey = {};
    Release(false);
  } else if (Parent() && Parent()->FocusCueVisible()) {
    Invalidate();
  }
}

std::size_t TBmpBtn::PrepareMoveOn(std::size_t Budget) {
  if (!Parent() || FMovBitMap->Empty()) return 0;
  const TScale Scale = Parent()->SurfaceScale();
  if (FMoveOnReadyDpi == Scale.Dpi) return 0;
  // Where Paint draws it, as Draw and DeviceRect place it.
  const TRect Device =
      Scale.ToDevice(TRect{0, 0, FMovBitMap->Width(), FMovBitMap->Height()}.Offset(Left(), Top()));
  // At its own size a picture's first drawing only finds its rows, and costs what a later one
  // does; made ready, those never pointed at would only add to what the window holds.
  if (Device.Width() == FMovBitMap->Width() && Device.Height() == FMovBitMap->Height()) {
    FMoveOnReadyDpi = Scale.Dpi;
    return 0;
  }
  const bool Normal =
      FNorBitMap->Width() == FMovBitMap->Width() && FNorBitMap->Height() == FMovBitMap->Height();
  const std::size_t Kept = std::size_t{3} * Device.Width() * Device.Height() * (Normal ? 2 : 1);
  // No room left: its first hover makes it, as at a scale of its own.
  if (Kept > Budget) return 0;
  FMoveOnReadyDpi = Scale.Dpi;
  try {
    // Reading a row finds the rows: unpacked, and resampled where the size asks for it. The
    // normal picture, drawn once and not kept, is kept too: the pointer's leaving draws it again.
    (void)FMovBitMap->ForDevice(Device.Width(), Device.Height()).Row(0);
    if (Normal) (void)FNorBitMap->ForDevice(Device.Width(), Device.Height()).Row(0);
  } catch (const std::exception&) {
    // Only a head start: a picture that cannot be made now fails where it is drawn, as before.
  }
  return Kept;
}

void TBmpBtn::ShowPressedAsKey() {
  Show(ssPress);
  FState = ssPress;
  FDown = true;
}

void TBmpBtn::Release(bool Fire) {
  const TBtnStateEnum Now = FMouseInside ? ssMoveOn : ssNormal;
  Show(Now);
  FState = Now;
  FDown = false;
  Update();  // before the event, which may open a modal box
  if (Fire && OnMouseUp) OnMouseUp(this, mbLeft, TShiftState(), Width() / 2, Height() / 2);
}
