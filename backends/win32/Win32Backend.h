// The Windows backend: one top-level window that shows framebuffer rectangles and reports its
// mouse, key, paint and close messages; the system's hint and boxes. Programs
// start through TWin32Programs, the monitors and their scale come from Win32Screen.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "backends/win32/TickCount.h"
#include "backends/win32/Win32Api.h"
#include "backends/win32/Win32Instance.h"
#include "backends/win32/Win32Programs.h"

namespace vcl {

class TWin32Accessible;

class TWin32Backend final : public TBackend, private TSystemHint, private TSystemBoxes {
 public:
  TWin32Backend();
  ~TWin32Backend() override;
  TWin32Backend(const TWin32Backend&) = delete;
  TWin32Backend& operator=(const TWin32Backend&) = delete;

  void OpenWindow(const TWindowSettings& Settings, TWindowEvents& Events) override;
  void CloseWindow() override;
  int ScreenDpi() override;
  void ResizeClient(TSize Size) override;
  void Present(const TFramebuffer& Frame, const TRect& Rect) override;
  void WaitMessages(int TimeoutMs) override;

  std::optional<TPoint> PointerPosition() override;
  // The client area's top-left corner on the screen, the screen's size and its monitors.
  TPoint ClientOrigin();
  TSize ScreenSize();
  std::vector<TMonitor> Monitors();
  std::vector<TMonitor> MonitorsAroundWindow() override;

  // The hint is the system's, in its message font, as its boxes are.
  TSystemHint* SystemHint() override { return this; }

  // The boxes are the system's, accessible by themselves.
  TSystemBoxes* SystemBoxes() override { return this; }

  std::optional<TStartFailure> StartProgram(const TStartRequest& Request) override;
  std::string LauncherFolder() override { return Programs.LauncherFolder(); }
  bool HandOverToRunning(const std::string& Folder) override { return Launchers.HandOver(Folder); }
  char PathDelimiter() override { return '\\'; }
  // The launcher's folder may be named in any language: opened by its wide name.
  std::FILE* OpenFile(const std::string& Path) override;

  TColor SysColor(int Index) override;
  std::uint64_t NowMs() override;

  void SetAccessibleTree(TAccessibleTree* Tree) override;
  void AccessibleChanged(int Child, TAccessibleChange Change) override;

 private:
  // Window procedures find their backend through GWLP_USERDATA, set from the creation parameter.
  static ::LRESULT CALLBACK MainProc(HWND Wnd, UINT Msg, ::WPARAM WParam, ::LPARAM LParam);
  static ::LRESULT CALLBACK HintProc(HWND Wnd, UINT Msg, ::WPARAM WParam, ::LPARAM LParam);
  // The backend a window belongs to: handed over as the creation parameter, then kept with the
  // window; on creation the window's handle is also stored in Slot.
  static TWin32Backend* OwnerOf(HWND Wnd, UINT Msg, ::LPARAM LParam, HWND TWin32Backend::*Slot);
  ::LRESULT MainMessage(UINT Msg, ::WPARAM WParam, ::LPARAM LParam);
  ::LRESULT HintMessage(UINT Msg, ::WPARAM WParam, ::LPARAM LParam);

  // Reports one event to the core by calling Report with it.
  template <class TReport>
  void Deliver(TReport Report);
  void DeliverMouse(UINT Msg, ::WPARAM WParam, ::LPARAM LParam);
  void DeliverKey(UINT Msg, ::WPARAM WParam, ::LPARAM LParam);
  void Paint();
  void CreateHintWindow();
  void MakeHintFont();
  void PaintHint();
  // The system's boxes (TSystemBoxes).
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;
  void ShowError(const std::string& Text, const std::string& Caption) override;
  // The system's hint (TSystemHint), placed in the client area's coordinates.
  TSize TextSize(const std::string& Text) override;
  void Show(const std::string& Text, const THintPlace& Place) override;
  void Hide() override;
  ::LRESULT AnswerGetObject(::WPARAM WParam, ::LPARAM LParam);
  void AnnounceEnabled();
  void SetIcons();
  // As a later launcher of the same folder asks: the window, restored, or the box open over it.
  void BringToFront();
  // 96-dpi units in device pixels of the window's scale.
  int Px(int Units) const { return TScale{Dpi}.ToDevice(Units); }

  // An exception thrown by the sink inside a window procedure, rethrown once the system has
  // returned: it cannot unwind through the system's own frames.
  void RethrowPending();
  std::exception_ptr Pending;

  HINSTANCE Instance;
  TWin32Programs Programs;
  TWin32Instance Launchers;  // this folder's
  TWrappingTicks Ticks;      // NowMs where the system has no GetTickCount64

  HWND Window = nullptr;
  HDC WindowDc = nullptr;  // the window's own DC (CS_OWNDC), which Present draws through
  bool Exposed = false;    // the window has had its first WM_PAINT
  TWindowEvents* Events = nullptr;
  SIZE OuterSize{};  // the window with its frame, which the frame may not change
  DWORD Style = 0;
  HICON Icons[2] = {};         // the big and small icons set at the window's scale
  int Dpi = 96;                // the window's, as the core last drew it
  bool TrackingLeave = false;  // a TME_LEAVE request is pending
  bool ArrowShown = false;     // the arrow was set since the pointer came into the client area
  bool LeftPressed = false;    // the left button went down here and holds the mouse's capture

  // The client area's accessible object while the window shows a tree, and the children's
  // states as screen readers were last told them.
  TAccessibleTree* Tree = nullptr;
  TWin32Accessible* Accessible = nullptr;
  std::vector<TAccessibleStates> AnnouncedStates;

  HWND Hint = nullptr;
  HFONT HintFont = nullptr;
  int HintFontDpi = 0;  // the scale HintFont was made for
  std::wstring HintText;
  THintPlace HintPlace;  // where the core placed the hint shown
};

}  // namespace vcl
