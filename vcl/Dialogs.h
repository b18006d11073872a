// The message box where the platform has none of its own: its layout, drawing, keys, focus cue
// and accessible tree are the core's; the backend opens the modal dialog it is shown in and
// hands it the dialog's events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vcl/Framebuffer.h"
#include "vcl/Scale.h"
#include "vcl/Text.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TMessageForm final : public TWindowEvents, public TAccessibleTree {
 public:
  // Text (explicit line breaks kept, long lines wrapped) above OK, or OK and Cancel, at Scale;
  // Font is the texts' font at that scale.
  TMessageForm(TBackend& Backend, TTextFont& Font, TScale Scale, std::string Text,
               std::string Caption, bool WithCancel);
  TMessageForm(const TMessageForm&) = delete;
  TMessageForm& operator=(const TMessageForm&) = delete;

  // Opens the box centred over the launcher's client area (Owner, in its client coordinates),
  // on the monitor that holds its centre, and runs the backend's loop until it is answered.
  // Returns IDOK or IDCANCEL: Escape and closing the box are Cancel, or OK where it has none.
  int ShowModal(const TRect& Owner);

  // Its client area as the core drew it, its size, and the answer once it has one (0 before).
  const TFramebuffer& Frame() const { return FFrame; }
  int Answer() const { return FAnswer; }
  int FocusedButton() const { return FFocus; }

  // The dialog's events (TWindowEvents), in its client coordinates.
  void PointerMoved(TPoint At, TShiftState Shift) override;
  void ButtonDown(TMouseButton Button, TPoint At, TShiftState Shift) override;
  void ButtonDouble(TMouseButton Button, TPoint At, TShiftState Shift) override {
    ButtonDown(Button, At, Shift);
  }
  void ButtonUp(TMouseButton Button, TPoint At, TShiftState Shift) override;
  void PointerLeft() override {}
  void CaptureLost() override;
  void KeyDown(TKeyCode Key, TShiftState Shift, bool Repeat) override;
  void KeyUp(TKeyCode, TShiftState) override {}
  void FocusLost() override {}
  void PointerMayHaveMoved() override {}
  void Paint(const TRect& Area) override;
  void DpiChanged(int) override {}
  void CloseRequested() override { FAnswer = FCancelAnswer; }
  // The backend tells the launcher's window of these, not the box.
  void ProgramFailed(const TStartFailure&) override {}

  // What screen readers read (TAccessibleTree): the caption, its buttons, the default first.
  std::string Name() const override { return FCaption; }
  int ChildCount() const override { return static_cast<int>(FButtons.size()); }
  TAccessibleItem Child(int Index) const override;
  TAccessibleStates States(int Index) const override;
  // As Enter on it does.
  void DoDefaultAction(int Index) override;

 private:
  struct TButton {
    const char* Label;
    int Answer;
    TRect Bounds;
  };
  int Px(int Units) const { return FScale.ToDevice(Units); }
  void Layout();
  void DrawAll();
  void DrawButton(int Index);
  void Show(const TRect& Area);
  int ButtonAt(TPoint At) const;
  void MoveFocus(int Step);

  TBackend& FBackend;
  TTextFont& FFont;
  const TScale FScale;
  const std::string FText, FCaption;
  const int FCancelAnswer;  // the answer of Escape and of closing the box
  std::vector<std::string> FLines;
  int FTextAreaHeight = 0;
  std::vector<TButton> FButtons;      // the first is the default
  int FFocus = 0;                     // the button Enter and Space press
  int FPressed = -1;                  // the button the left mouse button holds down, if any
  bool FPressedUnderPointer = false;  // whether the pointer is on that button
  int FAnswer = 0;
  TFramebuffer FFrame;
  // The dialog shows the frame while it is open, so the frame outlives it.
  std::unique_ptr<TOwnedWindow> FWindow;
};

}  // namespace vcl
