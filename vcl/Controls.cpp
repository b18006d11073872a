#include "vcl/Controls.h"

#include <algorithm>

#include "vcl/Framebuffer.h"
#include "vcl/Properties.h"

namespace vcl {
namespace {

TControl& AsControl(TObject& I) { return static_cast<TControl&>(I); }
int Coordinate(TPropertyReader& R, const TLayoutValue& V) {
  return static_cast<int>(R.Integer(V, -32768, 32767));
}
int Extent(TPropertyReader& R, const TLayoutValue& V) {
  return static_cast<int>(R.Integer(V, 0, 16384));
}

const TPropInfo kControlProps[] = {
    {"Left", [](TObject& I, TPropertyReader& R,
                const TLayoutValue& V) { AsControl(I).SetLeft(Coordinate(R, V)); }},
    {"Top", [](TObject& I, TPropertyReader& R,
               const TLayoutValue& V) { AsControl(I).SetTop(Coordinate(R, V)); }},
    {"Width", [](TObject& I, TPropertyReader& R,
                 const TLayoutValue& V) { AsControl(I).SetWidth(Extent(R, V)); }},
    {"Height", [](TObject& I, TPropertyReader& R,
                  const TLayoutValue& V) { AsControl(I).SetHeight(Extent(R, V)); }},
    {"Hint", [](TObject& I, TPropertyReader& R,
                const TLayoutValue& V) { AsControl(I).Hint = R.String(V); }},
    {"ShowHint", [](TObject& I, TPropertyReader& R,
                    const TLayoutValue& V) { AsControl(I).ShowHint = R.Bool(V); }},
    {"Visible", [](TObject& I, TPropertyReader& R,
                   const TLayoutValue& V) { AsControl(I).SetVisible(R.Bool(V)); }},
    {"TabOrder",
     [](TObject& I, TPropertyReader& R, const TLayoutValue& V) {
       AsControl(I).TabOrder = static_cast<int>(R.Integer(V, -1, 32767));
     }},
    {"TabStop", [](TObject& I, TPropertyReader& R,
                   const TLayoutValue& V) { AsControl(I).TabStop = R.Bool(V); }},
};

}  // namespace

const TClassInfo TControl::Info = MakeClassInfo("TControl", &TComponent::Info, kControlProps);
const TClassInfo TWinControl::Info{"TWinControl", &TControl::Info, nullptr, 0, nullptr};
const TClassInfo TGraphicControl::Info{"TGraphicControl", &TControl::Info, nullptr, 0, nullptr};

TControl::TControl(TComponent* Owner) : TComponent(Owner) {}

TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TWinControl* Value) {
  if (Value == FParent) return;
  if (FParent) {
    auto& Siblings = FParent->FControls;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    FParent->ControlRemoved(*this);
    FParent->ControlBoundsChanged(*this);
  }
  FParent = Value;
  if (FParent) {
    FParent->FControls.push_back(this);
    FParent->ControlBoundsChanged(*this);
  }
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  if (Width < 0) Width = 0;
  if (Height < 0) Height = 0;
  if (Left == FLeft && Top == FTop && Width == FWidth && Height == FHeight) return;
  Invalidate();
  FLeft = Left;
  FTop = Top;
  FWidth = Width;
  FHeight = Height;
  if (FParent) FParent->ControlBoundsChanged(*this);
  Invalidate();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FParent) FParent->InvalidateRect(BoundsRect());
}

TRect TControl::DeviceBounds() const {
  return FParent ? FParent->SurfaceScale().ToDevice(BoundsRect()) : BoundsRect();
}

bool TControl::Focused() const { return FParent && FParent->ActiveControl() == this; }

bool TControl::FocusCueShown() const { return Focused() && FParent->FocusCueVisible(); }

void TControl::Invalidate() {
  if (FParent && FVisible) FParent->InvalidateRect(BoundsRect());
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

LRESULT TControl::Perform(unsigned Msg, WPARAM WParam, LPARAM LParam) {
  TMessage Message{Msg, WParam, LParam, 0};
  Dispatch(Message);
  return Message.Result;
}

void TControl::Dispatch(TMessage& Message) {
  const TWMMouse Mouse = TWMMouse::From(Message);
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MouseDown(mbLeft, Mouse);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      MouseDown(mbRight, Mouse);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      MouseDown(mbMiddle, Mouse);
      break;
    case WM_LBUTTONUP:
      MouseUp(mbLeft, Mouse);
      break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, Mouse);
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, Mouse);
      break;
    default:
      TComponent::Dispatch(Message);
  }
}

void TControl::MouseDown(TMouseButton Button, const TWMMouse& Message) {
  if (OnMouseDown) OnMouseDown(this, Button, TShiftState(), Message.XPos, Message.YPos);
}

void TControl::MouseUp(TMouseButton Button, const TWMMouse& Message) {
  if (OnMouseUp) OnMouseUp(this, Button, TShiftState(), Message.XPos, Message.YPos);
}

TWinControl::~TWinControl() {
  // Owned controls are freed by their owner; those owned elsewhere only leave.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
}

TControl* TWinControl::ControlAtDevicePos(TPoint Pos) const {
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
    if ((*It)->Visible() && (*It)->DeviceBounds().Contains(Pos)) return *It;
  return nullptr;
}

TSurface TControlCanvas::AcquireSurface() {
  TWinControl* Parent = FControl.Parent();
  TFramebuffer* Frame = Parent ? Parent->Surface() : nullptr;
  if (!Frame) throw EInvalidOperation("Control '" + FControl.Name() + "' has no parent window");
  return {Frame,
          {FControl.Left(), FControl.Top()},
          FControl.DeviceBounds().Intersect(Frame->Bounds()).Intersect(Parent->SurfaceClip()),
          Parent->SurfaceScale()};
}

TColor TControlCanvas::ColorToRGB(TColor Color) {
  return FControl.Parent() ? FControl.Parent()->ColorToRGB(Color) : Color;
}

void TControlCanvas::Changed(const TRect& FrameRect) {
  if (FControl.Parent()) FControl.Parent()->SurfaceChanged(FrameRect);
}

TGraphicControl::TGraphicControl(TComponent* Owner) : TControl(Owner) {}

}  // namespace vcl
