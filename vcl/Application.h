// The application object: the message loop and its idle step, the pointer's enter and leave over
// the controls, the hints, and the core's side of the window's events. After each event it has
// the main form paint what the event marked, and tells screen readers what changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vcl/Accessibility.h"
#include "vcl/Forms.h"
#include "vcl/Hints.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TLayoutObserver;

class TApplication : public TComponent, public TWindowEvents, public TFormHost {
 public:
  // Becomes the global Application while it lives. Forms read their layouts from Resources;
  // with CheckLayouts, pictures must fit the controls they belong to.
  TApplication(TBackend& Backend, const TResourceSource& Resources, bool CheckLayouts = false);
  ~TApplication() override;

  std::string Title;
  // What hears of the layouts as they are read, for a tool that checks them; none by default.
  TLayoutObserver* LayoutObserver = nullptr;
  int HintPause = 500;
  int HintHidePause = 2500;

  // Creates a form of class T owned by the application, on its backend, sets Reference to it
  // before its layout is read, and makes the first one the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    T* Instance = new T(this);
    Reference = Instance;
    LoadForm(*Instance);
  }
  TForm* MainForm() const { return FMainForm; }

  // Shows the main form and handles messages until it closes.
  void Run();
  // Handles the messages waiting now, then the idle step.
  void ProcessMessages();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags = MB_OK);
  void ShowException(const std::exception& E);
  // Starts a command line by the one rule of vcl/Launch.h; an empty one, or one that fails, is
  // ignored.
  void StartProgram(const std::string& CommandLine);
  // Opens the document File (vcl/Launch.h's ResolveDocument) with the system's own program for
  // it; a failure is told as a program's is.
  void OpenDocument(const std::string& File);

  TBackend& Backend() const { return FBackend; }
  TControl* MouseControl() const { return FMouseControl; }
  const THintWindow& HintWindow() const { return FHint; }
  // The modifier keys and mouse buttons held, as the latest event of the window told.
  TShiftState ShiftState() const override { return FShift; }
  // What its forms tell it (TFormHost): the main form's closing ends the loop; a control that
  // leaves the main form, or the form itself, is let go of.
  void FormShown(TForm& Form) override;
  void FormClosed(TForm& Form) override;
  void ControlRemoved(TControl& Control) override;

  // The window's events (TWindowEvents), turned into the message records controls dispatch.
  void PointerMoved(TPoint At, TShiftState Shift) override;
  void ButtonDown(TMouseButton Button, TPoint At, TShiftState Shift) override;
  void ButtonDouble(TMouseButton Button, TPoint At, TShiftState Shift) override;
  void ButtonUp(TMouseButton Button, TPoint At, TShiftState Shift) override;
  void PointerLeft() override;
  void CaptureLost() override;
  void KeyDown(TKeyCode Key, TShiftState Shift, bool Repeat) override;
  void KeyUp(TKeyCode Key, TShiftState Shift) override;
  void FocusLost() override;
  void PointerMayHaveMoved() override;
  void Paint(const TRect& Area) override;
  void DpiChanged(int Dpi) override;
  void CloseRequested() override;
  // Told at the next idle turn, after any box open now.
  void ProgramFailed(const TStartFailure& Failure) override;

 private:
  void LoadForm(TForm& Form);
  void Start(const TStartRequest& Request);
  // The core's own message box, where the platform has none.
  int RunMessageForm(const std::string& Text, const std::string& Caption, bool WithCancel);
  bool Listening() const { return FMainForm && FMainForm->Showing(); }
  void RouteMouse(unsigned Msg, TPoint At, TShiftState Shift);
  void SendKey(unsigned Msg, TKeyCode Key, std::uint32_t KeyData);
  void TrackCursor(TPoint At);
  // Where the window system says the pointer is decides the control under it, as a move there
  // would: for the moments the window may have missed the pointer's moves.
  void FindPointer();
  // After the events: the accessible press, the pointer's control, the hint, the paint; then,
  // once the first frame is on the screen, one thing the main form's controls make ready.
  void Idle();
  // The end of an event, and the moment before a modal box or a program's start: the main
  // form paints what was marked, and screen readers hear what changed.
  void Settle();
  // Where what is made ready first is: the pointer, else the focused control, in device pixels.
  TPoint PrepareNear() const;
  // A screen reader's press: Enter on the control, pressed and released.
  void PressAsKey(TControl& Control);
  void UpdateMouseControl();
  void UpdateHint();
  void CancelHint();
  void PutHintAway();
  int NextTimeout() const;

  TBackend& FBackend;
  const TResourceSource& FResources;
  bool FCheckLayouts;
  TForm* FMainForm = nullptr;
  std::unique_ptr<TFormAccessible> FAccessible;  // the main form's
  bool FTerminated = false;

  TPoint FCursorPos;  // in device pixels, as the window reports it
  bool FCursorInWindow = false;
  TShiftState FShift;
  TControl* FMouseControl = nullptr;
  TControl* FPressedControl = nullptr;  // where the left button went down, until its release
  bool FBoxOpen = false;  // a modal box is open: the controls hear nothing of the pointer

  // The window system has asked for the first frame and had it; from then on the idle turns
  // have the controls make ready what they will draw (FPreparing), one thing a turn, so that
  // waiting input waits for one thing at most.
  bool FFrameShown = false;
  bool FPreparing = false;

  std::vector<TStartFailure> FUntoldFailures;  // reported by the backend, shown when idle

  THintWindow FHint;
  enum THintState { hsNone, hsWaiting, hsShowing, hsDone } FHintState = hsNone;
  std::uint64_t FHintDeadline = 0;
};

// The one application object, set while it lives. The class library itself never reads it: a
// form reaches its application through its owner.
extern TApplication* Application;

}  // namespace vcl
