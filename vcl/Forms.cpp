#include "vcl/Forms.h"

#include <algorithm>
#include <cstring>

#include "vcl/Launch.h"
#include "vcl/Streaming.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

TForm& AsForm(TObject& I) { return static_cast<TForm&>(I); }

const TPropInfo kFormProps[] = {
    {"AutoSize",
     [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).SetAutoSize(R.Bool(V)); }},
    {"BorderIcons",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).BorderIcons = R.Set(V, {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
     }},
    {"BorderStyle",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).BorderStyle = static_cast<TFormBorderStyle>(R.Enum(
           V, {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}));
     }},
    {"Caption",
     [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).Caption = R.String(V); }},
    {"ClientWidth",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).SetClientSize(static_cast<int>(R.Integer(V, 0, 16384)), AsForm(I).ClientHeight());
     }},
    {"ClientHeight",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).SetClientSize(AsForm(I).ClientWidth(), static_cast<int>(R.Integer(V, 0, 16384)));
     }},
    {"Color", [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).Color = R.Color(V); }},
    {"Font.Charset",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).Font.Charset = V.Kind == TLayoutValue::vaInteger
                                    ? static_cast<int>(R.Integer(V, 0, 255))
                                    : R.Enum(V, {"ANSI_CHARSET", "DEFAULT_CHARSET"});
     }},
    {"Font.Color",
     [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).Font.Color = R.Color(V); }},
    {"Font.Height",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).Font.Height = static_cast<int>(R.Integer(V, -1000, 1000));
     }},
    {"Font.Name",
     [](TObject& I, TReader& R, const TLayoutValue& V) { AsForm(I).Font.Name = R.String(V); }},
    {"Icon", [](TObject& I, TReader& R, const TLayoutValue& V) { R.ReadIcon(AsForm(I).Icon, V); }},
    {"PixelsPerInch",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).PixelsPerInch = static_cast<int>(R.Integer(V, 1, 10000));
     }},
    {"Position",
     [](TObject& I, TReader& R, const TLayoutValue& V) {
       AsForm(I).Position =
           static_cast<TPosition>(R.Enum(V, {"poDesigned", "poDefault", "poDefaultPosOnly",
                                             "poDefaultSizeOnly", "poScreenCenter"}));
     }},
};

TRect Union(const TRect& A, const TRect& B) {
  if (A.IsEmpty()) return B;
  if (B.IsEmpty()) return A;
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
          std::max(A.Bottom, B.Bottom)};
}

bool IsMouseButtonMessage(unsigned Msg) { return Msg >= WM_LBUTTONDOWN && Msg <= WM_MBUTTONDBLCLK; }
bool IsButtonDown(unsigned Msg) {
  return IsMouseButtonMessage(Msg) && Msg != WM_LBUTTONUP && Msg != WM_RBUTTONUP &&
         Msg != WM_MBUTTONUP;
}

}  // namespace

const TClassInfo TForm::Info = MakeClassInfo("TForm", &TWinControl::Info, kFormProps);

TForm::TForm(TComponent* Owner) : TWinControl(Owner) {}

TForm::~TForm() {
  // The controls go first, while the surface they may touch still stands.
  DestroyComponents();
}

const TFieldInfo* TForm::FindField(const std::string& FieldName) const {
  for (const TFieldInfo& F : PublishedFields())
    if (FieldName == F.Name) return &F;
  return nullptr;
}

const TMethodInfo* TForm::FindMethod(const std::string& MethodName) const {
  for (const TMethodInfo& M : PublishedMethods())
    if (MethodName == M.Name) return &M;
  return nullptr;
}

void TForm::SetAutoSize(bool Value) {
  FAutoSize = Value;
  if (FAutoSize) FitClientToControls();
}

void TForm::SetClientSize(int Width, int Height) {
  if (Width == FClientWidth && Height == FClientHeight) return;
  // The same bound as the layout's ClientWidth and ClientHeight, which AutoSize would pass by
  // with a control far out.
  constexpr int kMaxSide = 16384;
  if (Width < 0 || Height < 0 || Width > kMaxSide || Height > kMaxSide)
    throw EInvalidOperation("a client area of " + std::to_string(Width) + " x " +
                            std::to_string(Height) + " is too large: at most " +
                            std::to_string(kMaxSide) + " a side");
  TFramebuffer Old = std::move(FFrame);
  FFrame = TFramebuffer{Width, Height, (Width * 3 + 3) & ~3, {}};
  FFrame.Pixels.resize(static_cast<size_t>(FFrame.Stride) * Height);
  FClientWidth = Width;
  FClientHeight = Height;
  FillFrame(FFrame, ClientRect(), ColorToRGB(Color));
  // Keep what was drawn where the old and new areas meet. An area of no width has no pixels at
  // all, not even a row to copy from.
  const int KeepWidth = std::min(Old.Width, Width);
  const int KeepHeight = KeepWidth > 0 ? std::min(Old.Height, Height) : 0;
  for (int Y = 0; Y < KeepHeight; ++Y)
    std::memcpy(FFrame.At(0, Y), Old.At(0, Y), static_cast<size_t>(KeepWidth) * 3);
}

void TForm::FitClientToControls() {
  int Right = 0;
  int Bottom = 0;
  for (int I = 0; I < ControlCount(); ++I) {
    const TRect B = Controls(I)->BoundsRect();
    Right = std::max(Right, B.Right);
    Bottom = std::max(Bottom, B.Bottom);
  }
  SetClientSize(Right, Bottom);
}

void TForm::ControlBoundsChanged(TControl&) {
  if (FAutoSize) FitClientToControls();
}

TColor TForm::ColorToRGB(TColor C) {
  if (!(C & 0x80000000u)) return C;
  return Application ? Application->Backend().SysColor(static_cast<int>(C & 0xFF))
                     : RGB(240, 240, 240);
}

void TForm::Show() {
  if (FShowing) return;
  TBackend& Backend = Application->Backend();
  TWindowSettings Settings{Caption,      FClientWidth,  FClientHeight,
                           Icon.Width(), Icon.Height(), Icon.Pixels()};
  const TSize Screen = Backend.ScreenSize();
  SetBounds((Screen.Width - Width()) / 2, (Screen.Height - Height()) / 2, Width(), Height());
  Backend.OpenWindow(Settings, *Application);
  FShowing = true;
  Repaint(ClientRect());
}

void TForm::Close() {
  if (!FShowing) return;
  FShowing = false;
  TBackend& Backend = Application->Backend();
  Backend.HideHint();
  Backend.CloseWindow();
  if (Application->MainForm() == this) Application->Terminate();
}

void TForm::Repaint(const TRect& Rect) {
  const TRect Area = Rect.Intersect(ClientRect());
  // The whole frame is painted again (it is small), so that controls overlapping each other stay
  // right everywhere; only the asked-for area is presented.
  FPainting = true;
  try {
    FillFrame(FFrame, ClientRect(), ColorToRGB(Color));
    for (int I = 0; I < ControlCount(); ++I)
      if (auto* Control = dynamic_cast<TGraphicControl*>(Controls(I));
          Control && Control->Visible())
        Control->Paint();
  } catch (...) {
    FPainting = false;
    throw;
  }
  FPainting = false;
  FInvalid = {};
  if (FShowing && !Area.IsEmpty()) Application->Backend().Present(FFrame, Area);
}

void TForm::SurfaceChanged(const TRect& Rect) {
  if (!FPainting && FShowing) Application->Backend().Present(FFrame, Rect);
}

void TForm::InvalidateRect(const TRect& Rect) {
  FInvalid = Union(FInvalid, Rect.Intersect(ClientRect()));
}

void TForm::RepaintInvalidated() {
  if (!FInvalid.IsEmpty()) Repaint(FInvalid);
}

TApplication::TApplication(TBackend& Backend, const TResourceSource& Resources, bool CheckLayouts)
    : TComponent(nullptr), FBackend(Backend), FResources(Resources), FCheckLayouts(CheckLayouts) {
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();
  if (Application == this) Application = nullptr;
}

void TApplication::LoadForm(TForm& Form) {
  if (!FMainForm) FMainForm = &Form;
  const char* Name = Form.LayoutResource();
  if (!Name) return;
  const TBytes Layout = FResources.Find(Name);
  if (!Layout.data()) throw EReadError("Resource " + FResources.Describe(Name) + " not found");
  TReader Reader({reinterpret_cast<const char*>(Layout.data()), Layout.size()},
                 FResources.Describe(Name), FResources, FCheckLayouts);
  Reader.ReadRootComponent(Form);
}

void TApplication::Run() {
  if (!FMainForm) return;
  FMainForm->Show();
  while (!FTerminated) {
    FBackend.WaitMessages(NextTimeout());
    Idle();
  }
}

void TApplication::ProcessMessages() {
  FBackend.WaitMessages(0);
  Idle();
}

void TApplication::WindowMessage(TMessage& Message) {
  if (!FMainForm || !FMainForm->Showing()) return;
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
      TrackCursor(TWMMouse::From(Message));
      break;
    case WM_MOUSELEAVE:
      FCursorInWindow = false;
      break;
    case WM_PAINT:
      FMainForm->Repaint(*reinterpret_cast<const TRect*>(Message.LParam));
      break;
    case WM_CLOSE:
      FMainForm->Close();
      break;
    default:
      if (IsMouseButtonMessage(Message.Msg)) RouteMouse(Message);
  }
}

// A button message goes to the control under the point, in that control's coordinates. The
// pointer's enter and leave are brought up to date first, so that a press that comes with the
// motion before it finds the control already entered.
void TApplication::RouteMouse(TMessage& Message) {
  const TWMMouse Mouse = TWMMouse::From(Message);
  TrackCursor(Mouse);
  UpdateMouseControl();
  if (IsButtonDown(Message.Msg)) PutHintAway();
  if (!FCursorInWindow) return;
  TControl* Target = FMainForm->ControlAtPos(FCursorPos);
  if (!Target) return;
  TMessage Local = MouseMessage(Message.Msg, Mouse.XPos - Target->Left(),
                                Mouse.YPos - Target->Top(), Mouse.Keys);
  Target->Dispatch(Local);
}

void TApplication::TrackCursor(const TWMMouse& Mouse) {
  FCursorPos = {Mouse.XPos, Mouse.YPos};
  FCursorInWindow = FMainForm->ClientRect().Contains(FCursorPos);
}

void TApplication::Idle() {
  UpdateMouseControl();
  UpdateHint();
  if (FMainForm && FMainForm->Showing()) FMainForm->RepaintInvalidated();
}

// Tells the control the pointer left, then the one it came onto, and starts that one's hint.
void TApplication::UpdateMouseControl() {
  TControl* Target = nullptr;
  if (FMainForm && FMainForm->Showing() && FCursorInWindow)
    Target = FMainForm->ControlAtPos(FCursorPos);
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
    const TPoint Origin = FBackend.ClientOrigin();
    FBackend.ShowHint(FMouseControl->Hint, {Origin.X + FCursorPos.X, Origin.Y + FCursorPos.Y + 20});
    FHintState = hsShowing;
    FHintDeadline = Now + HintHidePause;
  } else {
    FBackend.HideHint();
    FHintState = hsDone;
  }
}

void TApplication::CancelHint() {
  if (FHintState == hsShowing) FBackend.HideHint();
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

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  PutHintAway();
  return FBackend.MessageBox(Text, Caption, Flags);
}

void TApplication::ShowException(const std::exception& E) {
  std::string Text = E.what();
  if (!Text.empty() && Text.back() != '.') Text += '.';
  FBackend.ShowError(Text, Title);
}

void TApplication::StartProgram(const std::string& CommandLine) {
  if (auto Request =
          ResolveCommandLine(CommandLine, FBackend.LauncherFolder(), FBackend.PathDelimiter()))
    FBackend.StartProgram(*Request);
}

void TApplication::ControlDestroyed(TControl& Control) {
  if (FMouseControl == &Control) {
    CancelHint();
    FMouseControl = nullptr;
  }
  if (FMainForm == &Control) FMainForm = nullptr;
}

}  // namespace vcl
