// A backend with no display: the screen is a framebuffer in memory, the window's events are
// posted by the caller, the clock moves only when told (or when the loop waits with a timeout),
// programs are recorded instead of started, and message boxes take scripted answers.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcl/backend/Backend.h"

namespace vcl {

class THeadlessBackend : public TBackend, private TSystemBoxes {
 public:
  explicit THeadlessBackend(TSize Screen = {1024, 768});

  // What the caller does: events for the window, reported on the next wait, in order.
  void PostPointerMove(TPoint At, TShiftState Shift = {});
  void PostButtonDown(TMouseButton Button, TPoint At, TShiftState Shift = {});
  void PostButtonDouble(TMouseButton Button, TPoint At, TShiftState Shift = {});
  void PostButtonUp(TMouseButton Button, TPoint At, TShiftState Shift = {});
  void PostPointerLeave();
  void PostCaptureLost();
  void PostFocusLost();
  void PostPointerMayHaveMoved();
  void PostKeyDown(TKeyCode Key, TShiftState Shift = {}, bool Repeat = false);
  void PostKeyUp(TKeyCode Key, TShiftState Shift = {});
  void PostPaint(const TRect& Area);
  void PostClose();
  // The window moves to a screen of Dpi dots per inch.
  void PostDpiChange(int Dpi);
  // A program started earlier ended having failed.
  void PostProgramFailed(const TStartFailure& Failure);
  void Advance(std::uint64_t Ms) { FNow += Ms; }
  // Answers for the next message boxes, in order; with none left a box answers IDCANCEL. With
  // CoreBoxes the core shows its own boxes instead, in dialogs that take the posted input.
  std::deque<int> MessageBoxAnswers;
  bool CoreBoxes = false;
  // What the user does while a box is open, before it answers.
  std::function<void()> WhileBoxOpen;
  // Where the pointer is, as PointerPosition answers: each pointer event reported puts it at the
  // event's point, leaving the window takes it away; a test sets it to move the pointer unseen.
  std::optional<TPoint> Pointer;
  // OpenWindow fails, as a window system that refuses the window does.
  bool RefuseWindow = false;
  std::string Folder = "/disc";
  // The folders a launcher runs from already, as this window system knows them: a launcher of
  // one of them hands over to it.
  std::vector<std::string> RunningFolders;
  // The monitors reported; with none, one monitor of the whole screen.
  std::vector<TMonitor> MonitorList;
  // What every start answers: by default the program starts.
  std::optional<TStartFailure> StartFailure;
  char Delimiter = '/';
  // The dots per inch of the screen the window opens on.
  int Dpi = 96;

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
  int PointerQueries = 0;  // how often the core asked where the pointer is
  int WindowsOpened = 0;
  TWindowSettings Window;
  TFramebuffer Screen;          // the window's client area as last presented
  std::vector<TRect> Presents;  // every rectangle presented, in order
  std::vector<TStartRequest> Starts;
  std::vector<std::string> FoldersAsked;  // whether a launcher runs from each, in order
  std::vector<TMessageBoxCall> MessageBoxes;
  std::vector<TErrorBox> Errors;
  // The hint's popup: whether one is open, its title (the hint's text), its box on the screen
  // and its pixels as last presented.
  bool HintVisible = false;
  std::string HintText;
  TRect HintBox;
  TFramebuffer HintScreen;
  int HintsShown = 0;
  // The core's dialog while it is open: its title, its box on the screen, its pixels as last
  // presented and its accessible tree and text.
  bool DialogOpen = false;
  std::string DialogTitle;
  TRect DialogBox;
  TFramebuffer DialogScreen;
  TAccessibleTree* DialogTree = nullptr;
  std::string DialogText;
  int DialogsOpened = 0;
  TPoint Origin;  // where the client area sits on the screen, as the window settings place it
  TAccessibleTree* Accessible = nullptr;  // the window's tree, while it is open
  // The news of the tree's changes, kept when asked for.
  bool RecordAccessibleChanges = false;
  struct TAccessibleNews {
    int Child;
    TAccessibleChange Change;
    TAccessibleStates States;  // the child's states as the news came
  };
  std::vector<TAccessibleNews> AccessibleChanges;

  void OpenWindow(const TWindowSettings& Settings, TWindowEvents& Events) override;
  void CloseWindow() override;
  int ScreenDpi() override { return Dpi; }
  void ResizeClient(TSize Size) override;
  void Present(const TFramebuffer& Frame, const TRect& Rect) override;
  // Reports every posted event; with none, lets TimeoutMs pass on the clock. Waiting with no
  // event and no timeout would wait forever, so it raises instead.
  void WaitMessages(int TimeoutMs) override;
  std::optional<TPoint> PointerPosition() override {
    ++PointerQueries;
    return Pointer;
  }
  std::vector<TMonitor> Monitors();
  std::vector<TMonitor> MonitorsAroundWindow() override;
  std::unique_ptr<TOwnedWindow> OpenPopup(const TOwnedWindowSettings& Settings) override;
  TSystemBoxes* SystemBoxes() override { return CoreBoxes ? nullptr : this; }
  std::unique_ptr<TOwnedWindow> OpenDialog(const TOwnedWindowSettings& Settings,
                                           TWindowEvents& Events, TAccessibleTree& Tree,
                                           const std::string& Text) override;
  void LogError(const std::string& Text) override { Logged.push_back(Text); }
  std::vector<std::string> Logged;
  std::optional<TStartFailure> StartProgram(const TStartRequest& Request) override {
    Starts.push_back(Request);
    return StartFailure;
  }
  std::string LauncherFolder() override { return Folder; }
  bool HandOverToRunning(const std::string& Folder) override;
  char PathDelimiter() override { return Delimiter; }
  TColor SysColor(int Index) override { return DefaultSysColor(Index); }
  std::uint64_t NowMs() override { return FNow; }
  void SetAccessibleTree(TAccessibleTree* Tree) override { Accessible = Tree; }
  void AccessibleChanged(int Child, TAccessibleChange Change) override;

 private:
  friend class THeadlessDialog;
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;
  void ShowError(const std::string& Text, const std::string& Caption) override;

  // One posted event: its kind and what it carries.
  struct TPosted {
    enum TKind {
      Move,
      Down,
      Double,
      Up,
      Leave,
      CaptureLost,
      FocusLost,
      MayHaveMoved,
      KeyDown,
      KeyUp,
      Paint,
      Close,
      DpiChange,
      ProgramFailed
    } Kind = Move;
    TPoint At{};
    TMouseButton Button = mbLeft;
    TShiftState Shift{};
    TKeyCode Key = TKeyCode(0);
    bool Repeat = false;
    TRect Area{};
    int Dpi = 96;
    TStartFailure Failure{};
  };
  TSize FScreenSize;
  std::uint64_t FNow = 1000;
  TWindowEvents* FEvents = nullptr;
  TWindowEvents* FDialogEvents = nullptr;  // the open dialog's, which takes the input
  std::deque<TPosted> FQueue;
};

}  // namespace vcl
