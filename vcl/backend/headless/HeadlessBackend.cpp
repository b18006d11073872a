#include "vcl/backend/headless/HeadlessBackend.h"

#include <cstring>

namespace vcl {

std::unique_ptr<TBackend> CreateBackend(std::string&) {
  return std::make_unique<THeadlessBackend>();
}

THeadlessBackend::THeadlessBackend(TSize Screen) : FScreenSize(Screen) {
  // Room enough that recording a present does not allocate on the way.
  Presents.reserve(4096);
}

void THeadlessBackend::Post(const TMessage& Message) { FQueue.push_back({Message, {}}); }

void THeadlessBackend::PostPaint(const TRect& Rect) {
  FQueue.push_back({{WM_PAINT, 0, 0, 0}, Rect});
}

void THeadlessBackend::OpenWindow(const TWindowSettings& Settings, TMessageSink& Sink) {
  Window = Settings;
  FSink = &Sink;
  WindowOpen = true;
  ++WindowsOpened;
  Origin = CentredIn({0, 0, FScreenSize.Width, FScreenSize.Height},
                     {Settings.ClientWidth, Settings.ClientHeight});
  Screen = TFramebuffer(Settings.ClientWidth, Settings.ClientHeight);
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
                static_cast<size_t>(Area.Width()) * 3);
}

void THeadlessBackend::WaitMessages(int TimeoutMs) {
  if (FQueue.empty()) {
    if (TimeoutMs < 0)
      throw Exception("headless backend: waiting for a message that will never come");
    FNow += static_cast<std::uint64_t>(TimeoutMs);
    return;
  }
  while (!FQueue.empty()) {
    TPosted Next = FQueue.front();
    FQueue.pop_front();
    if (!FSink || !WindowOpen) continue;
    if (Next.Message.Msg == WM_PAINT) Next.Message.LParam = reinterpret_cast<LPARAM>(&Next.Paint);
    FSink->WindowMessage(Next.Message);
  }
}

void THeadlessBackend::ShowHint(const std::string& Text, TPoint ScreenPos) {
  HintVisible = true;
  HintText = Text;
  HintPos = ScreenPos;
  ++HintsShown;
}

int THeadlessBackend::MessageBox(const std::string& Text, const std::string& Caption,
                                 unsigned Flags) {
  MessageBoxes.push_back({Text, Caption, Flags});
  if (MessageBoxAnswers.empty()) return IDCANCEL;
  const int Answer = MessageBoxAnswers.front();
  MessageBoxAnswers.pop_front();
  return Answer;
}

void THeadlessBackend::ShowError(const std::string& Text, const std::string& Caption) {
  Errors.push_back({Text, Caption});
}


}  // namespace vcl
