// Controls: bounds, hints, mouse events, and the windowless control that draws on its parent.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Input.h"

namespace vcl {

class TWinControl;

// A mouse event bound to a target object, as a method pointer is: the object and the code.
struct TMouseEvent {
  using TCode = void (*)(TObject* Self, TObject* Sender, TMouseButton Button, TShiftState Shift,
                         int X, int Y);
  TObject* Data = nullptr;
  TCode Code = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  void operator()(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) const {
    Code(Data, Sender, Button, Shift, X, Y);
  }
};

// The code of a mouse event that calls T::Method.
template <class T, void (T::*Method)(TObject*, TMouseButton, TShiftState, int, int)>
TMouseEvent::TCode MouseMethod() {
  return [](TObject* Self, TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    (static_cast<T*>(Self)->*Method)(Sender, Button, Shift, X, Y);
  };
}

struct TNotifyEvent {
  using TCode = void (*)(TObject* Self, TObject* Sender);
  TObject* Data = nullptr;
  TCode Code = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  void operator()(TObject* Sender) const { Code(Data, Sender); }
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* Owner);
  ~TControl() override;

  static const TClassInfo Info;
  const TClassInfo& ClassType() const override { return Info; }

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* Value);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int Left, int Top, int Width, int Height);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  // The bounds in device pixels of its parent's surface: what the control covers on the
  // screen, at the screen's scale. The one mapping of a control's place to the screen.
  TRect DeviceBounds() const;

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  std::string Hint;
  bool ShowHint = false;
  // What screen readers call the control; its Hint is their description of it.
  std::string Caption;
  // A control that acts when pressed, which screen readers offer as a push button; and whether
  // it shows itself held down now.
  virtual bool IsPushButton() const { return false; }
  virtual bool Down() const { return false; }

  // Whether Tab and the arrow keys bring the keyboard focus to it.
  bool TabStop = false;
  // Its place in its form's Tab order, counted from 0; -1 (the default) puts it after those
  // with a place, in screen order: top to bottom, then left to right.
  int TabOrder = -1;
  // Whether it has its form's keyboard focus, and whether it should draw the focus cue now.
  bool Focused() const;
  bool FocusCueShown() const;

  // Mouse events of the base: raised by its own handling of the mouse messages.
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

  // Sends a message straight to this control.
  LRESULT Perform(unsigned Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  void Dispatch(TMessage& Message) override;
  // Marks this control's area to be painted again from its state; Update (the form's, after
  // each event) paints what was marked and presents it.
  void Invalidate();
  // Paints at once what was marked, as the form would after the event: for a control that
  // must be seen before what it does next (an event that opens a modal box, say).
  virtual void Update();
  // Draws the control on its parent's surface; the base draws nothing, nor does a control with
  // a surface of its own.
  virtual void Paint() {}
  // Whether Paint, as things stand, covers every pixel of its bounds, so that what lies under it
  // need not be painted first.
  virtual bool Opaque() const { return false; }

 private:
  void MouseDown(TMouseButton Button, const TWMMouse& Message);
  void MouseUp(TMouseButton Button, const TWMMouse& Message);

  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;
};

// A control that holds others and gives the windowless ones a surface to draw on.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  ~TWinControl() override;

  static const TClassInfo Info;
  const TClassInfo& ClassType() const override { return Info; }

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls[Index]; }
  // The topmost visible control whose device bounds (DeviceBounds) hold the point, in device
  // pixels, or nullptr.
  TControl* ControlAtDevicePos(TPoint Pos) const;
  // The control inside that has the keyboard focus, and whether its focus cue shows; only a
  // form has them.
  virtual TControl* ActiveControl() const { return nullptr; }
  virtual bool FocusCueVisible() const { return false; }

  // The pixels of the client area, or nullptr where there are none (no window of its own).
  virtual TFramebuffer* Surface() { return nullptr; }
  // How its units map to the surface's device pixels.
  virtual TScale SurfaceScale() const { return {}; }
  // The part of the surface a drawing may touch now.
  virtual TRect SurfaceClip() { return {0, 0, INT_MAX, INT_MAX}; }
  virtual TColor ColorToRGB(TColor Color) { return Color; }
  // A drawing changed this rectangle of the surface.
  virtual void SurfaceChanged(const TRect&) {}
  virtual void InvalidateRect(const TRect&) {}
  virtual void ControlBoundsChanged(TControl&) {}
  // Control is leaving this one, or a control inside it: the parent passes the news up.
  virtual void ControlRemoved(TControl& Control) {
    if (Parent()) Parent()->ControlRemoved(Control);
  }

 private:
  friend class TControl;
  std::vector<TControl*> FControls;
};

// The canvas of a windowless control: the parent's surface, its origin at the control's
// top-left corner and clipped to the control's bounds.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl& Control) : FControl(Control) {}

 protected:
  TSurface AcquireSurface() override;
  TColor ColorToRGB(TColor Color) override;
  void Changed(const TRect& FrameRect) override;

 private:
  TControl& FControl;
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* Owner);

  static const TClassInfo Info;
  const TClassInfo& ClassType() const override { return Info; }

  TCanvas* Canvas() { return &FCanvas; }

 private:
  TControlCanvas FCanvas{*this};
};

}  // namespace vcl
