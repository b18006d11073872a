// The form: the launcher's window, its layout's settings, and the framebuffer its controls draw
// into.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Framebuffer.h"
#include "vcl/WindowSettings.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TForm;

// What runs a form (the application): it hears of the form's showing and closing and of its
// controls' going, and tells the modifier keys held.
class TFormHost {
 public:
  virtual void FormShown(TForm& Form) = 0;
  virtual void FormClosed(TForm& Form) = 0;
  virtual void ControlRemoved(TControl& Control) = 0;
  virtual TShiftState ShiftState() const = 0;

 protected:
  ~TFormHost() = default;
};

// A published field of a form: the layout reader creates the component of that name with its
// class and stores it there.
struct TFieldInfo {
  const char* Name;
  const TClassInfo* Class;
  void (*Set)(TForm& Form, TComponent* Component);
};

// A published method of a form, to which the layout binds events by name.
struct TMethodInfo {
  const char* Name;
  TMouseEvent::TCode Code;
};

enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
enum TFormBorderStyle : std::uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin
};
enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;
  int Charset = 1;  // DEFAULT_CHARSET
  TColor Color = clWindowText;
};

class TForm : public TWinControl {
 public:
  // A form owned by its host (the application) tells it of its closing; it shows its window
  // through the backend it is given.
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  static const TClassInfo Info;
  const TClassInfo& ClassType() const override { return Info; }

  // The name of the form's layout among the application's resources; none by default.
  virtual const char* LayoutResource() const { return nullptr; }
  // The form's published fields and methods; a form class with a layout lists its own.
  virtual std::span<const TFieldInfo> PublishedFields() const { return {}; }
  virtual std::span<const TMethodInfo> PublishedMethods() const { return {}; }
  // The classes of control its layout may hold under names it has no field for.
  virtual std::span<const TClassInfo* const> ControlClasses() const { return {}; }
  const TFieldInfo* FindField(const std::string& Name) const;
  const TClassInfo* FindControlClass(const std::string& Name) const;
  const TMethodInfo* FindMethod(const std::string& Name) const;

  std::string Caption;
  TColor Color = clBtnFace;
  TFont Font;  // read from the layout and kept, but not used (see Forms.cpp)
  TIcon Icon;
  unsigned BorderIcons = (1u << biSystemMenu) | (1u << biMinimize) | (1u << biMaximize);
  TFormBorderStyle BorderStyle = bsSizeable;
  TPosition Position = poDesigned;
  int PixelsPerInch = 96;  // the same: the layout is in 96-dpi units whatever it says

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  void SetClientSize(int Width, int Height);

  // How the form's units map to the screen's pixels: the scale of the screen it opens on
  // (taken from the backend when it shows), or a new one when the window moves to a screen of
  // another scale, when the frame is made again at the new device size and painted whole.
  TScale Scale() const { return FScale; }
  void SetScale(TScale Value);
  TRect ToDevice(const TRect& Units) const { return FScale.ToDevice(Units); }
  TRect DeviceClientRect() const { return ToDevice(ClientRect()); }

  // The window system the form shows its window on (null before it is given one), and what
  // hears of the window's events.
  TBackend* Backend() const { return FBackend; }
  void SetBackend(TBackend& Backend, TWindowEvents& Events) {
    FBackend = &Backend;
    FEvents = &Events;
  }
  // What screen readers read of the form: given to the backend while the window is open.
  void SetAccessibleTree(TAccessibleTree* Tree) { FAccessibleTree = Tree; }
  // The window the layout describes: its title, size, icon, borders, buttons and place; sizes
  // and place in device pixels.
  TWindowSettings WindowSettings() const;

  // Opens the window and paints it.
  void Show();
  // Closes the window; closing the main form ends the application's message loop.
  void Close();
  bool Showing() const { return FShowing; }

  // Paints the background and every control in creation order within Rect (units), then
  // presents its device pixels.
  void Repaint(const TRect& Rect);
  // The window system asks for Area (device pixels) again: what was invalidated is repainted,
  // and Area is presented as the framebuffer holds it.
  void Exposed(const TRect& Area);
  TRect ClientRect() const { return {0, 0, FClientWidth, FClientHeight}; }
  // Empty until something is drawn or the form is shown; at the device size.
  const TFramebuffer& Frame() const { return FFrame; }

  // The control with the keyboard focus: the first in Tab order when the form shows, then the
  // one that Tab, the arrow keys or a press brings it to. Null when no control takes it.
  TControl* ActiveControl() const override { return FActiveControl; }
  // Moves the focus to Control (one of the form's, or null): the one that loses it is sent
  // CM_EXIT, the one that gets it CM_ENTER, and then OnActiveControlChange is raised.
  void SetActiveControl(TControl* Control);
  // Raised after the focus moved, with the form as Sender: the hook for whatever follows the
  // focus, such as a screen reader.
  TNotifyEvent OnActiveControlChange;
  // The visible controls that take the focus (TabStop), in Tab order.
  std::vector<TControl*> TabOrderList() const;
  // Whether A sorts before B, two of its controls, in the Tab order; it allocates nothing.
  bool TabsBefore(const TControl& A, const TControl& B) const;
  // Moves the focus one step along the Tab order, wrapping around at either end.
  void SelectNext(bool GoForward);

  // The focus cue stays hidden until the first key press, as the platforms' own windows keep
  // it, so that a mouse user sees only the pictures.
  bool FocusCueVisible() const override { return FFocusCueVisible; }
  void ShowFocusCue();

  // Keys move the focus (Tab, Shift+Tab, the arrows, Home, End); the others go to the
  // focused control.
  void Dispatch(TMessage& Message) override;

  TFramebuffer* Surface() override;
  TScale SurfaceScale() const override { return FScale; }
  TRect SurfaceClip() override;
  TColor ColorToRGB(TColor Color) override;
  void SurfaceChanged(const TRect& Rect) override;
  void InvalidateRect(const TRect& Rect) override;
  void ControlBoundsChanged(TControl& Control) override;
  void ControlRemoved(TControl& Control) override;
  // Repaints what was invalidated since the last time, and presents it.
  void Update() override;
  // Has the visible control nearest Near (device pixels) with something left to make ready for
  // the form's scale make one thing (CM_PREPARE), within what is left of a budget of half the
  // frame's bytes, so that what is kept ahead grows with what is shown, not with the controls'
  // number. The order is taken once a scale, from Near then. False once none has, until the
  // scale changes.
  bool PrepareNext(TPoint Near);

 private:
  void FitClientToControls();
  void KeyDown(TMessage& Message);
  void MakeFrame();
  void ClipInvalid();
  void AwaitScreenRead();

  TFormHost* FHost;
  TBackend* FBackend = nullptr;
  TWindowEvents* FEvents = nullptr;
  TAccessibleTree* FAccessibleTree = nullptr;
  // Made at the client size on first use, so that the size is final when it is made: black
  // until painted. While the window is open it may be the screen's own memory (FOnScreen).
  TFramebuffer FFrame;
  bool FFrameMade = false;
  bool FOnScreen = false;
  TRect FPaintArea;  // what a repaint in progress may touch, in device pixels
  TScale FScale;
  bool FAutoSize = false;
  int FClientWidth = 0;
  int FClientHeight = 0;
  bool FShowing = false;
  bool FPainting = false;
  // What is marked to be painted, in units: a few rectangles apart (so that two buttons' changes
  // paint two buttons, not what lies between them), merged where they overlap.
  static constexpr int kInvalidRects = 4;
  std::array<TRect, kInvalidRects> FInvalid{};
  int FInvalidCount = 0;
  TControl* FActiveControl = nullptr;
  bool FFocusCueVisible = false;
  // The visible controls, nearest first, and the first of them that may have something left.
  std::vector<TControl*> FPrepareOrder;
  std::size_t FPrepareFrom = 0;
  std::intptr_t FPrepareLeft = -1;  // bytes the controls may still keep ahead; -1: a new scale's
};

}  // namespace vcl
