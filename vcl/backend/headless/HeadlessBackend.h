// A backend with no display: the screen is a framebuffer in memory, messages are pushed by the
// caller, the clock moves only when told (or when the loop waits with a timeout), programs are
// recorded instead of started, and message boxes take scripted answers.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "vcl/backend/Backend.h"

namespace vcl {

class THeadlessBackend : public TBackend {
 public:
  explicit THeadlessBackend(TSize Screen = {1024, 768});

  // What the caller does.
  void Post(const TMessage& Message);
  void PostMouse(unsigned Msg, int X, int Y, WPARAM Keys = 0) {
    Post(MouseMessage(Msg, X, Y, Keys));
  }
  void PostPaint(const TRect& Rect);
  void Advance(std::uint64_t Ms) { FNow += Ms; }
  // Answers for the next message boxes, in order; with none left a box answers IDCANCEL.
  std::deque<int> MessageBoxAnswers;
  std::string Folder = "/disc";
  char Delimiter = '/';

  // What the core did.
  struct TMessageBoxCall {
    std::string Text;
    std::string Caption;
    unsigned Flags;
  };
  struct TErrorBox {
    std::string Text;
    std::string Caption;
  };
  bool WindowOpen = false;
  int WindowsOpened = 0;
  TWindowSettings Window;
  TFramebuffer Screen;          // the window's client area as last presented
  std::vector<TRect> Presents;  // every rectangle presented, in order
  std::vector<TStartRequest> Starts;
  std::vector<TMessageBoxCall> MessageBoxes;
  std::vector<TErrorBox> Errors;
  bool HintVisible = false;
  std::string HintText;
  TPoint HintPos;
  int HintsShown = 0;
  TPoint Origin;  // where the client area sits on the screen: centred

  void OpenWindow(const TWindowSettings& Settings, TMessageSink& Sink) override;
  void CloseWindow() override;
  void Present(const TFramebuffer& Frame, const TRect& Rect) override;
  // Delivers every posted message; with none, lets TimeoutMs pass on the clock. Waiting with no
  // message and no timeout would wait forever, so it raises instead.
  void WaitMessages(int TimeoutMs) override;
  TPoint ClientOrigin() override { return Origin; }
  TSize ScreenSize() override { return FScreenSize; }
  void ShowHint(const std::string& Text, TPoint ScreenPos) override;
  void HideHint() override { HintVisible = false; }
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;
  void ShowError(const std::string& Text, const std::string& Caption) override;
  void StartProgram(const TStartRequest& Request) override { Starts.push_back(Request); }
  std::string LauncherFolder() override { return Folder; }
  char PathDelimiter() override { return Delimiter; }
  TColor SysColor(int Index) override { return DefaultSysColor(Index); }
  std::uint64_t NowMs() override { return FNow; }

 private:
  struct TPosted {
    TMessage Message;
    TRect Paint;
  };
  TSize FScreenSize;
  std::uint64_t FNow = 1000;
  TMessageSink* FSink = nullptr;
  std::deque<TPosted> FQueue;
};

}  // namespace vcl
