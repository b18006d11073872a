#include "vcl/Application.h"

#include <utility>

#include "vcl/Dialogs.h"
#include "vcl/Launch.h"
#include "vcl/Streaming.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

// The messages of each mouse button: pressed, released, pressed again for a double click.
struct TButtonMessages {
  unsigned Down, Up, Double;
};
constexpr TButtonMessages kButtonMessages[] = {
    {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},  // mbLeft
    {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},  // mbRight
    {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},  // mbMiddle
};

}  // namespace

TApplication::TApplication(TBackend& Backend, const TResourceSource& Resources, bool CheckLayouts)
    : TComponent(nullptr),
      FBackend(Backend),
      FResources(Resources),
      FCheckLayouts(CheckLayouts),
      FHint(Backend) {
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();
  if (Application == this) Application = nullptr;
}

void TApplication::LoadForm(TForm& Form) {
  Form.SetBackend(FBackend, *this);
  if (!FMainForm) {
    FMainForm = &Form;
    FAccessible = std::make_unique<TFormAccessible>(Form);
    Form.SetAccessibleTree(FAccessible.get());
  }
  const char* Name = Form.LayoutResource();
  if (!Name) return;
  const TBytes Layout = FResources.Find(Name);
  if (!Layout.data()) throw EReadError("Resource " + FResources.Describe(Name) + " not found");
  TReader Reader({reinterpret_cast<const char*>(Layout.data()), Layout.size()},
                 FResources.Describe(Name), FResources, FCheckLayouts);
  Reader.SetObserver(LayoutObserver);
  Reader.ReadRootComponent(Form);
}

void TApplication::Run() {
  if (!FMainForm) return;
  FMainForm->Show();
  while (!FTerminated) {
    FBackend.WaitMessages(FPreparing ? 0 : NextTimeout());
    Idle();
  }
}

void TApplication::ProcessMessages() {
  FBackend.WaitMessages(0);
  Idle();
}

void TApplication::PointerMoved(TPoint At, TShiftState Shift) {
  if (!Listening()) return;
  FShift = Shift;
  TrackCursor(At);
}

void TApplication::ButtonDown(TMouseButton Button, TPoint At, TShiftState Shift) {
  RouteMouse(kButtonMessages[Button].Down, At, Shift);
}

void TApplication::ButtonDouble(TMouseButton Button, TPoint At, TShiftState Shift) {
  RouteMouse(kButtonMessages[Button].Double, At, Shift);
}

void TApplication::ButtonUp(TMouseButton Button, TPoint At, TShiftState Shift) {
  RouteMouse(kButtonMessages[Button].Up, At, Shift);
}

void TApplication::PointerLeft() {
  if (Listening()) FCursorInWindow = false;
}

// The press ends without its release: the control it began on lets go without firing.
void TApplication::CaptureLost() {
  if (!Listening()) return;
  if (TControl* Pressed = std::exchange(FPressedControl, nullptr))
    Pressed->Perform(WM_CAPTURECHANGED);
  Settle();
}

// Key messages go to the form, which moves the focus or hands them to the focused control. A key
// that moves the focus puts the hint away, as a press does.
void TApplication::KeyDown(TKeyCode Key, TShiftState Shift, bool Repeat) {
  if (!Listening()) return;
  FShift = Shift;
  const bool Alt = Shift.Contains(ssAlt);
  const TControl* Focused = FMainForm->ActiveControl();
  SendKey(Alt ? WM_SYSKEYDOWN : WM_KEYDOWN, Key, MakeKeyData(Alt, Repeat, false));
  if (Listening() && FMainForm->ActiveControl() != Focused) PutHintAway();
}

void TApplication::KeyUp(TKeyCode Key, TShiftState Shift) {
  if (!Listening()) return;
  FShift = Shift;
  const bool Alt = Shift.Contains(ssAlt);
  SendKey(Alt ? WM_SYSKEYUP : WM_KEYUP, Key, MakeKeyData(Alt, true, true));
}

void TApplication::FocusLost() {
  if (!Listening()) return;
  FMainForm->Perform(WM_KILLFOCUS);
  Settle();
}

void TApplication::PointerMayHaveMoved() {
  if (!Listening() || FBoxOpen) return;
  FindPointer();
  Settle();
}

void TApplication::SendKey(unsigned Msg, TKeyCode Key, std::uint32_t KeyData) {
  TMessage Message{Msg, Key, static_cast<LPARAM>(KeyData), 0};
  FMainForm->Dispatch(Message);
  Settle();
}

// The first frame reaches the screen through the window system's first request for it (until
// then a present shows nothing): only then may the idle turns begin their work.
void TApplication::Paint(const TRect& Area) {
  if (!Listening()) return;
  FMainForm->Exposed(Area);
  if (!std::exchange(FFrameShown, true)) FPreparing = true;
}

void TApplication::DpiChanged(int Dpi) {
  if (!Listening()) return;
  CancelHint();
  FMainForm->SetScale(ScaleForDpi(Dpi));
  FPreparing = FFrameShown;  // again, for the new scale
}

void TApplication::CloseRequested() {
  if (Listening()) FMainForm->Close();
}

// A button message goes to the control under the point, in that control's coordinates. The
// pointer's enter and leave are brought up to date first, so that a press that comes with the
// motion before it finds the control already entered.
void TApplication::RouteMouse(unsigned Msg, TPoint At, TShiftState Shift) {
  if (!Listening()) return;
  FShift = Shift;
  TrackCursor(At);
  UpdateMouseControl();
  const bool Release = Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP || Msg == WM_MBUTTONUP;
  if (!Release) PutHintAway();  // a press, double or not
  // A left release belongs to the control the press began on, as a captured mouse's does: it
  // reaches no other control, and a release outside the window reaches none.
  TControl* Pressed = nullptr;
  if (Msg == WM_LBUTTONUP) Pressed = std::exchange(FPressedControl, nullptr);
  TControl* Target = FCursorInWindow ? FMainForm->ControlAtDevicePos(FCursorPos) : nullptr;
  if (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK) {
    FPressedControl = Target;
    // A press brings the focus along, before the control draws itself pressed.
    if (Target && Target->TabStop) FMainForm->SetActiveControl(Target);
  }
  // A press released anywhere else still ends: the control it began on lets go without firing,
  // so that its keys and a screen reader's press reach it at once.
  if (Pressed && Pressed != Target) Pressed->Perform(WM_CAPTURECHANGED);
  if (Target && (Msg != WM_LBUTTONUP || Target == Pressed)) {
    // In the control's units, as the layout measures it.
    const TRect Device = Target->DeviceBounds();
    const TScale Scale = FMainForm->Scale();
    TMessage Local =
        MouseMessage(Msg, Scale.ToUnits(FCursorPos.X - Device.Left),
                     Scale.ToUnits(FCursorPos.Y - Device.Top), ShiftStateToKeys(Shift));
    Target->Dispatch(Local);
  }
  Settle();
}

// Points travel in messages as signed 16-bit halves, and are kept as they will arrive.
void TApplication::TrackCursor(TPoint At) {
  FCursorPos = {static_cast<std::int16_t>(At.X), static_cast<std::int16_t>(At.Y)};
  FCursorInWindow = FMainForm->DeviceClientRect().Contains(FCursorPos);
}

void TApplication::FindPointer() {
  if (const std::optional<TPoint> At = FBackend.PointerPosition())
    TrackCursor(*At);
  else
    FCursorInWindow = false;
  UpdateMouseControl();
}

void TApplication::Idle() {
  if (Listening())
    if (TControl* Pressed = FAccessible->TakePendingAction()) PressAsKey(*Pressed);
  // One at a time: those that come while a box is open wait for it, then for each other.
  while (Listening() && !FUntoldFailures.empty()) {
    const TStartFailure Failure = FUntoldFailures.front();
    FUntoldFailures.erase(FUntoldFailures.begin());
    MessageBox(DescribeFailure(Failure, FBackend.LauncherFolder()), Title, MB_OK | MB_ICONERROR);
  }
  UpdateMouseControl();
  UpdateHint();
  Settle();
  if (FPreparing && Listening()) FPreparing = FMainForm->PrepareNext(PrepareNear());
}

TPoint TApplication::PrepareNear() const {
  if (FCursorInWindow) return FCursorPos;
  if (const TControl* Focused = FMainForm->ActiveControl()) {
    const TRect D = Focused->DeviceBounds();
    return {(D.Left + D.Right) / 2, (D.Top + D.Bottom) / 2};
  }
  return {};
}

void TApplication::Settle() {
  if (!Listening()) return;
  FMainForm->Update();
  FAccessible->Announce(FBackend, FMouseControl);
}

// As a key's press and release, each announced.
void TApplication::PressAsKey(TControl& Control) {
  Control.Perform(WM_KEYDOWN, VK_RETURN);
  Settle();
  Control.Perform(WM_KEYUP, VK_RETURN);
  Settle();
}

// Tells the control the pointer left, then the one it came onto, and starts that one's hint.
void TApplication::UpdateMouseControl() {
  TControl* Target = nullptr;
  if (Listening() && FCursorInWindow) Target = FMainForm->ControlAtDevicePos(FCursorPos);
  if (Target == FMouseControl) return;
  TControl* Old = FMouseControl;
  FMouseControl = Target;
  CancelHint();
  if (Old) Old->Perform(CM_MOUSELEAVE);
  if (Target && Target->ShowHint && !Target->Hint.empty()) {
    FHintState = hsWaiting;
    FHintDeadline = FBackend.NowMs() + HintPause;
  }
  if (Target) Target->Perform(CM_MOUSEENTER);
}

void TApplication::UpdateHint() {
  if (FHintState != hsWaiting && FHintState != hsShowing) return;
  const std::uint64_t Now = FBackend.NowMs();
  if (Now < FHintDeadline) return;
  if (FHintState == hsWaiting && FMouseControl) {
    FHint.Show(FMouseControl->Hint, FCursorPos, FMainForm->Scale());
    FHintState = hsShowing;
    FHintDeadline = Now + HintHidePause;
  } else {
    FHint.Hide();
    FHintState = hsDone;
  }
}

void TApplication::CancelHint() {
  FHint.Hide();
  FHintState = hsNone;
}

// Hides the hint, and it stays away until the pointer comes onto another control.
void TApplication::PutHintAway() {
  CancelHint();
  FHintState = hsDone;
}

int TApplication::NextTimeout() const {
  if (FHintState != hsWaiting && FHintState != hsShowing) return -1;
  const std::uint64_t Now = FBackend.NowMs();
  return FHintDeadline > Now ? static_cast<int>(FHintDeadline - Now) : 0;
}

// The pointer's moves while the box is open went to the box, or to nobody: once it closes, where
// the pointer is decides what the controls show.
int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  PutHintAway();
  Settle();
  int Answer;
  {
    TScopedValue<bool> Open(FBoxOpen, true);
    TSystemBoxes* System = FBackend.SystemBoxes();
    Answer = System ? System->MessageBox(Text, Caption, Flags)
                    : RunMessageForm(Text, Caption, (Flags & 0xF) == MB_OKCANCEL);
  }
  if (Listening()) FindPointer();
  return Answer;
}

// Over the launcher's client area, or over the primary monitor's work area where it has none.
int TApplication::RunMessageForm(const std::string& Text, const std::string& Caption,
                                 bool WithCancel) {
  const bool OverWindow = FMainForm && FMainForm->Showing();
  const TScale Scale = OverWindow ? FMainForm->Scale() : ScaleForDpi(FBackend.ScreenDpi());
  TRect Owner;
  if (OverWindow) {
    Owner = FMainForm->DeviceClientRect();
  } else if (const std::vector<TMonitor> Monitors = FBackend.MonitorsAroundWindow();
             !Monitors.empty()) {
    Owner = PrimaryMonitor(Monitors).WorkArea;
  }
  // One font serves the hint and the boxes.
  TMessageForm Box(FBackend, FHint.Font(Scale), Scale, Text, Caption, WithCancel);
  return Box.ShowModal(Owner);
}

void TApplication::ShowException(const std::exception& E) {
  std::string Text = E.what();
  if (!Text.empty() && Text.back() != '.') Text += '.';
  PutHintAway();
  if (TSystemBoxes* System = FBackend.SystemBoxes()) return System->ShowError(Text, Title);
  FBackend.LogError(Text);
  // Where the window system itself is gone (a compositor that ended), no box can open: what the
  // log said is all there is to say.
  try {
    RunMessageForm(Text, Title, false);
  } catch (const EWindowSystemError&) {
  }
}

// A start that fails is never silent: where the system has no error of its own to show, the
// launcher shows one, naming the program and the reason.
void TApplication::StartProgram(const std::string& CommandLine) {
  const auto Request =
      ResolveCommandLine(CommandLine, FBackend.LauncherFolder(), FBackend.PathDelimiter());
  if (Request) Start(*Request);
}

void TApplication::OpenDocument(const std::string& File) {
  const auto Request = ResolveDocument(File, FBackend.LauncherFolder(), FBackend.PathDelimiter());
  if (Request) Start(*Request);
}

void TApplication::Start(const TStartRequest& Request) {
  Settle();
  if (const auto Failure = FBackend.StartProgram(Request))
    MessageBox(DescribeFailure(*Failure, Request.Folder), Title, MB_OK | MB_ICONERROR);
}

void TApplication::ProgramFailed(const TStartFailure& Failure) {
  if (Listening()) FUntoldFailures.push_back(Failure);
}

void TApplication::FormShown(TForm& Form) {
  if (&Form != FMainForm) return;
  FAccessible->Restart(FMouseControl);
  FFrameShown = FPreparing = false;  // a window opened again waits for its first frame again
}

void TApplication::FormClosed(TForm& Form) {
  if (&Form != FMainForm) return;
  CancelHint();  // it goes with the window it belongs to
  Terminate();
}

void TApplication::ControlRemoved(TControl& Control) {
  if (FPressedControl == &Control) FPressedControl = nullptr;
  if (FMouseControl == &Control) {
    CancelHint();
    FMouseControl = nullptr;
  }
  if (FMainForm == &Control) FMainForm = nullptr;
}

}  // namespace vcl
