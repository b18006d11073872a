#include "backends/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vcl {

std::unique_ptr<TBackend> CreateBackend(std::string&) {
  return std::make_unique<THeadlessBackend>();
}

THeadlessBackend::THeadlessBackend(TSize Screen) : FScreenSize(Screen) {
  // Room enough that recording a present does not allocate on the way.
  Presents.reserve(4096);
}

void THeadlessBackend::PostPointerMove(TPoint At, TShiftState Shift) {
  FQueue.push_back({.Kind = TPosted::Move, .At = At, .Shift = Shift});
}
void THeadlessBackend::PostButtonDown(TMouseButton Button, TPoint At, TShiftState Shift) {
  FQueue.push_back({.Kind = TPosted::Down, .At = At, .Button = Button, .Shift = Shift});
}
void THeadlessBackend::PostButtonDouble(TMouseButton Button, TPoint At, TShiftState Shift) {
  FQueue.push_back({.Kind = TPosted::Double, .At = At, .Button = Button, .Shift = Shift});
}
void THeadlessBackend::PostButtonUp(TMouseButton Button, TPoint At, TShiftState Shift) {
  FQueue.push_back({.Kind = TPosted::Up, .At = At, .Button = Button, .Shift = Shift});
}
void THeadlessBackend::PostPointerLeave() { FQueue.push_back({.Kind = TPosted::Leave}); }
void THeadlessBackend::PostCaptureLost() { FQueue.push_back({.Kind = TPosted::CaptureLost}); }
void THeadlessBackend::PostFocusLost() { FQueue.push_back({.Kind = TPosted::FocusLost}); }
void THeadlessBackend::PostPointerMayHaveMoved() {
  FQueue.push_back({.Kind = TPosted::MayHaveMoved});
}
void THeadlessBackend::PostKeyDown(TKeyCode Key, TShiftState Shift, bool Repeat) {
  FQueue.push_back({.Kind = TPosted::KeyDown, .Shift = Shift, .Key = Key, .Repeat = Repeat});
}
void THeadlessBackend::PostKeyUp(TKeyCode Key, TShiftState Shift) {
  FQueue.push_back({.Kind = TPosted::KeyUp, .Shift = Shift, .Key = Key});
}
void THeadlessBackend::PostPaint(const TRect& Area) {
  FQueue.push_back({.Kind = TPosted::Paint, .Area = Area});
}
void THeadlessBackend::PostClose() { FQueue.push_back({.Kind = TPosted::Close}); }
void THeadlessBackend::PostDpiChange(int NewDpi) {
  FQueue.push_back({.Kind = TPosted::DpiChange, .Dpi = NewDpi});
}

void THeadlessBackend::PostProgramFailed(const TStartFailure& Failure) {
  FQueue.push_back({.Kind = TPosted::ProgramFailed, .Failure = Failure});
}

bool THeadlessBackend::HandOverToRunning(const std::string& Of) {
  FoldersAsked.push_back(Of);
  return std::find(RunningFolders.begin(), RunningFolders.end(), Of) != RunningFolders.end();
}

void THeadlessBackend::ResizeClient(TSize Size) {
  Window.ClientWidth = Size.Width;
  Window.ClientHeight = Size.Height;
  Screen = TFramebuffer(Size.Width, Size.Height);
}

void THeadlessBackend::OpenWindow(const TWindowSettings& Settings, TWindowEvents& Events) {
  if (RefuseWindow) throw EWindowSystemError("Cannot create the window");
  Window = Settings;
  FEvents = &Events;
  WindowOpen = true;
  ++WindowsOpened;
  Origin = PlaceWindow(Settings, Monitors(), {Settings.ClientWidth, Settings.ClientHeight});
  Screen = TFramebuffer(Settings.ClientWidth, Settings.ClientHeight);
}

std::vector<TMonitor> THeadlessBackend::Monitors() {
  if (!MonitorList.empty()) return MonitorList;
  const TRect Whole{0, 0, FScreenSize.Width, FScreenSize.Height};
  return {{Whole, Whole, true}};
}

void THeadlessBackend::CloseWindow() {
  WindowOpen = false;
  HintVisible = false;
}

void THeadlessBackend::Present(const TFramebuffer& Frame, const TRect& Rect) {
  Presents.push_back(Rect);
  const TRect Area = Rect.Intersect(Screen.Bounds()).Intersect(Frame.Bounds());
  for (int Y = Area.Top; Y < Area.Bottom; ++Y)
    std::memcpy(Screen.At(Area.Left, Y), Frame.At(Area.Left, Y),
                static_cast<size_t>(Area.Width()) * TFramebuffer::PixelBytes);
}

void THeadlessBackend::WaitMessages(int TimeoutMs) {
  if (FQueue.empty()) {
    if (TimeoutMs < 0)
      throw Exception("headless backend: waiting for a message that will never come");
    FNow += static_cast<std::uint64_t>(TimeoutMs);
    return;
  }
  while (!FQueue.empty()) {
    const TPosted E = FQueue.front();
    FQueue.pop_front();
    // A modal dialog takes the input; the window still repaints, and hears of the pointer.
    const bool WindowOnly = E.Kind == TPosted::Paint || E.Kind == TPosted::MayHaveMoved ||
                            E.Kind == TPosted::ProgramFailed;
    TWindowEvents* Target = FDialogEvents && !WindowOnly ? FDialogEvents : FEvents;
    if (!Target || (Target == FEvents && !WindowOpen)) continue;
    TWindowEvents* const Events = Target;
    switch (E.Kind) {
      case TPosted::Move:
        Pointer = E.At;
        Events->PointerMoved(E.At, E.Shift);
        break;
      case TPosted::Down:
        Pointer = E.At;
        Events->ButtonDown(E.Button, E.At, E.Shift);
        break;
      case TPosted::Double:
        Pointer = E.At;
        Events->ButtonDouble(E.Button, E.At, E.Shift);
        break;
      case TPosted::Up:
        Pointer = E.At;
        Events->ButtonUp(E.Button, E.At, E.Shift);
        break;
      case TPosted::Leave:
        Pointer.reset();
        Events->PointerLeft();
        break;
      case TPosted::CaptureLost:
        Events->CaptureLost();
        break;
      case TPosted::FocusLost:
        Events->FocusLost();
        break;
      case TPosted::MayHaveMoved:
        Events->PointerMayHaveMoved();
        break;
      case TPosted::KeyDown:
        Events->KeyDown(E.Key, E.Shift, E.Repeat);
        break;
      case TPosted::KeyUp:
        Events->KeyUp(E.Key, E.Shift);
        break;
      case TPosted::Paint:
        Events->Paint(E.Area);
        break;
      case TPosted::Close:
        Events->CloseRequested();
        break;
      case TPosted::DpiChange:
        Dpi = E.Dpi;
        Events->DpiChanged(E.Dpi);
        break;
      case TPosted::ProgramFailed:
        Events->ProgramFailed(E.Failure);
        break;
    }
  }
}

std::vector<TMonitor> THeadlessBackend::MonitorsAroundWindow() {
  return MonitorsAround(Monitors(), Origin);
}

namespace {

// Rect of Frame, as far as both reach, into Shown at the same place.
void CopyRect(TFramebuffer& Shown, const TFramebuffer& Frame, const TRect& Rect) {
  const TRect Area = Rect.Intersect(Shown.Bounds()).Intersect(Frame.Bounds());
  for (int Y = Area.Top; Y < Area.Bottom; ++Y)
    std::memcpy(Shown.At(Area.Left, Y), Frame.At(Area.Left, Y),
                static_cast<size_t>(Area.Width()) * TFramebuffer::PixelBytes);
}

// The hint's popup as the screen would show it: recorded in the backend while it is open.
class THeadlessPopup final : public TOwnedWindow {
 public:
  explicit THeadlessPopup(THeadlessBackend& Backend) : FBackend(Backend) {}
  ~THeadlessPopup() override { FBackend.HintVisible = false; }
  void Present(const TFramebuffer& Frame, const TRect& Rect) override {
    CopyRect(FBackend.HintScreen, Frame, Rect);
  }

 private:
  THeadlessBackend& FBackend;
};

}  // namespace

std::unique_ptr<TOwnedWindow> THeadlessBackend::OpenPopup(const TOwnedWindowSettings& Settings) {
  HintVisible = true;
  HintText = Settings.Title;
  HintBox = Settings.Bounds.Offset(Origin.X, Origin.Y);
  HintScreen = TFramebuffer(Settings.Bounds.Width(), Settings.Bounds.Height());
  ++HintsShown;
  return std::make_unique<THeadlessPopup>(*this);
}

// The core's dialog as the screen would show it: recorded in the backend while it is open.
class THeadlessDialog final : public TOwnedWindow {
 public:
  THeadlessDialog(THeadlessBackend& Backend, TWindowEvents& Events)
      : FBackend(Backend), FOuter(std::exchange(Backend.FDialogEvents, &Events)) {}
  ~THeadlessDialog() override {
    FBackend.FDialogEvents = FOuter;
    FBackend.DialogOpen = FOuter != nullptr;
    FBackend.DialogTree = nullptr;
  }
  void Present(const TFramebuffer& Frame, const TRect& Rect) override {
    CopyRect(FBackend.DialogScreen, Frame, Rect);
  }

 private:
  THeadlessBackend& FBackend;
  TWindowEvents* FOuter;  // the dialog this one opened over, if any
};

std::unique_ptr<TOwnedWindow> THeadlessBackend::OpenDialog(const TOwnedWindowSettings& Settings,
                                                           TWindowEvents& Events,
                                                           TAccessibleTree& Tree,
                                                           const std::string& Text) {
  if (RefuseWindow) throw EWindowSystemError("Cannot create the window");
  DialogOpen = true;
  DialogTitle = Settings.Title;
  DialogBox = Settings.Bounds.Offset(Origin.X, Origin.Y);
  DialogScreen = TFramebuffer(Settings.Bounds.Width(), Settings.Bounds.Height());
  DialogTree = &Tree;
  DialogText = Text;
  ++DialogsOpened;
  return std::make_unique<THeadlessDialog>(*this, Events);
}

int THeadlessBackend::MessageBox(const std::string& Text, const std::string& Caption,
                                 unsigned Flags) {
  MessageBoxes.push_back({Text, Caption, Flags});
  if (WhileBoxOpen) WhileBoxOpen();
  if (MessageBoxAnswers.empty()) return IDCANCEL;
  const int Answer = MessageBoxAnswers.front();
  MessageBoxAnswers.pop_front();
  return Answer;
}

void THeadlessBackend::ShowError(const std::string& Text, const std::string& Caption) {
  Errors.push_back({Text, Caption});
}

void THeadlessBackend::AccessibleChanged(int Child, TAccessibleChange Change) {
  if (RecordAccessibleChanges)
    AccessibleChanges.push_back({Child, Change, Accessible->States(Child)});
}

}  // namespace vcl
