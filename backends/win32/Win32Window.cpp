// The launcher's window: creation, painting by framebuffer rectangles, and its messages.
#include <utility>
#include <vector>

#include "backends/win32/Win32Backend.h"
#include "backends/win32/Win32Screen.h"
#include "backends/win32/Win32Text.h"

namespace vcl {

namespace {

constexpr wchar_t kWindowClass[] = L"VeltrixWindow";
constexpr int kMainIcon = 1;
// Sent since Windows 8.1; the XP API level of the headers does not name it.
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED

// The window's style as its settings ask. A sizeable frame is kept for its look only: the size
// is pinned by WM_GETMINMAXINFO.
DWORD StyleOf(const TWindowSettings& Settings) {
  DWORD Style = Settings.Caption ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP;
  if (Settings.SystemMenu) Style |= WS_SYSMENU;
  if (Settings.MinimizeBox) Style |= WS_MINIMIZEBOX;
  if (Settings.MaximizeBox) Style |= WS_MAXIMIZEBOX;
  if (Settings.Frame == wfSizeable) Style |= WS_THICKFRAME;
  if (Settings.Frame == wfThin) Style |= WS_BORDER;  // a caption has it already
  return Style;
}

TShiftState ShiftOfKeys() {
  TShiftState Shift;
  if (GetKeyState(VK_SHIFT) < 0) Shift << ssShift;
  if (GetKeyState(VK_CONTROL) < 0) Shift << ssCtrl;
  if (GetKeyState(VK_MENU) < 0) Shift << ssAlt;
  return Shift;
}

// The buttons and modifiers a mouse message's WParam holds, with Alt, which it does not.
TShiftState ShiftOfMouse(::WPARAM Keys) {
  TShiftState Shift = KeysToShiftState(Keys);
  if (GetKeyState(VK_MENU) < 0) Shift << ssAlt;
  return Shift;
}

// Client coordinates: signed 16-bit halves of the LParam.
TPoint PointOf(::LPARAM LParam) {
  return {static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
}

void RegisterWindowClass(HINSTANCE Instance, WNDPROC Proc) {
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  // A DC of its own, kept by Present: no cache DC to set up and give back at every update.
  Class.style = CS_DBLCLKS | CS_OWNDC;
  Class.lpfnWndProc = Proc;
  Class.hInstance = Instance;
  Class.hIcon = LoadIconW(Instance, MAKEINTRESOURCEW(kMainIcon));
  Class.hIconSm = static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(kMainIcon), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0));
  Class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  Class.hbrBackground = nullptr;  // every pixel of the client area comes from the framebuffer
  Class.lpszClassName = kWindowClass;
  RegisterClassExW(&Class);  // fails harmlessly when a second backend registers it again
}

}  // namespace

void TWin32Backend::OpenWindow(const TWindowSettings& Settings, TWindowEvents& WindowEvents) {
  Events = &WindowEvents;
  Exposed = false;
  RegisterWindowClass(Instance, MainProc);

  Style = StyleOf(Settings);
  OuterSize = OuterSizeOf({Settings.ClientWidth, Settings.ClientHeight}, Style, Dpi);

  const auto [X, Y] = PlaceWindow(Settings, Monitors(), {OuterSize.cx, OuterSize.cy});

  // The icon comes from the executable's resources, not from the settings' pixels.
  Window = CreateWindowExW(0, kWindowClass, Widen(Settings.Title).c_str(), Style, X, Y,
                           OuterSize.cx, OuterSize.cy, nullptr, nullptr, Instance, this);
  if (!Window) throw EWindowSystemError("Cannot create the window");
  WindowDc = GetDC(Window);
  Launchers.Publish(Window);
  // The monitor it opened on may have another scale than the primary one asked before.
  if (const int Actual = DpiOfWindow(Window); Actual != Dpi) {
    Dpi = Actual;
    Deliver([&](TWindowEvents& E) { E.DpiChanged(Actual); });
  }
  SetIcons();
  ShowWindow(Window, SW_SHOWNORMAL);
}

// The icons at the sizes the system shows at the window's scale, made from the executable's icon.
void TWin32Backend::SetIcons() {
  const auto Metric = [&](int Index) { return SystemMetricForDpi(Index, Dpi); };
  const struct {
    ::WPARAM Kind;
    int Width, Height;
    HICON& Kept;
  } Sizes[] = {{ICON_BIG, Metric(SM_CXICON), Metric(SM_CYICON), Icons[0]},
               {ICON_SMALL, Metric(SM_CXSMICON), Metric(SM_CYSMICON), Icons[1]}};
  for (const auto& Size : Sizes) {
    const auto Icon = static_cast<HICON>(
        LoadImageW(Instance, MAKEINTRESOURCEW(kMainIcon), IMAGE_ICON, Size.Width, Size.Height, 0));
    if (!Icon) continue;
    SendMessageW(Window, WM_SETICON, Size.Kind, reinterpret_cast<::LPARAM>(Icon));
    if (Size.Kept) DestroyIcon(Size.Kept);  // the window no longer shows it
    Size.Kept = Icon;
  }
}

// Before the window exists: the primary monitor's, where it opens.
int TWin32Backend::ScreenDpi() {
  Dpi = PrimaryMonitorDpi();
  return Dpi;
}

// After a change of scale the core asks for the client size it drew; the frame is that of the
// new scale.
void TWin32Backend::ResizeClient(TSize Size) {
  if (!Window) return;
  OuterSize = OuterSizeOf({Size.Width, Size.Height}, Style, Dpi);
  SetWindowPos(Window, nullptr, 0, 0, OuterSize.cx, OuterSize.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32Backend::CloseWindow() {
  Launchers.Publish(nullptr);
  SetAccessibleTree(nullptr);
  if (Hint) DestroyWindow(Hint);
  if (Window) DestroyWindow(Window);
  for (HICON& Icon : Icons) {
    if (Icon) DestroyIcon(Icon);
    Icon = nullptr;
  }
}

void TWin32Backend::Present(const TFramebuffer& Frame, const TRect& Rect) {
  const TRect R = Rect.Intersect(Frame.Bounds());
  // Until the first WM_PAINT, which asks for all of it, the window shows nothing to update.
  if (!Window || !Exposed || R.IsEmpty()) return;

  // The framebuffer is laid out as a top-down 32-bit DIB, which the screen takes without
  // converting; describe just the rows of R, so the copy starts at R's first row and takes
  // R.Height() rows of a whole stride each.
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Frame.Stride / TFramebuffer::PixelBytes;
  Info.bmiHeader.biHeight = -R.Height();
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;

  SetDIBitsToDevice(WindowDc, R.Left, R.Top, R.Width(), R.Height(), R.Left, 0, 0, R.Height(),
                    Frame.At(0, R.Top), &Info, DIB_RGB_COLORS);
}

void TWin32Backend::WaitMessages(int TimeoutMs) {
  // MWMO_INPUTAVAILABLE: also wake for messages that were already queued before the wait.
  MsgWaitForMultipleObjectsEx(0, nullptr, TimeoutMs < 0 ? INFINITE : static_cast<DWORD>(TimeoutMs),
                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
    RethrowPending();
  }
}

void TWin32Backend::RethrowPending() {
  if (Pending) std::rethrow_exception(std::exchange(Pending, nullptr));
}

TPoint TWin32Backend::ClientOrigin() {
  POINT P{0, 0};
  if (Window) ClientToScreen(Window, &P);
  return {P.x, P.y};
}

// Only where the pointer is over this window itself: not over its frame's outside, nor over a
// window in front of it.
std::optional<TPoint> TWin32Backend::PointerPosition() {
  POINT P{};
  if (!Window || !GetCursorPos(&P) || WindowFromPoint(P) != Window) return std::nullopt;
  ScreenToClient(Window, &P);
  return TPoint{P.x, P.y};
}

TSize TWin32Backend::ScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::vector<TMonitor> TWin32Backend::Monitors() { return QueryMonitors(); }

std::vector<TMonitor> TWin32Backend::MonitorsAroundWindow() {
  return MonitorsAround(Monitors(), ClientOrigin());
}

TWin32Backend* TWin32Backend::OwnerOf(HWND Wnd, UINT Msg, ::LPARAM LParam,
                                      HWND TWin32Backend::*Slot) {
  if (Msg == WM_NCCREATE) {
    auto* Self =
        static_cast<TWin32Backend*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
    Self->*Slot = Wnd;
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
  }
  return reinterpret_cast<TWin32Backend*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
}

::LRESULT CALLBACK TWin32Backend::MainProc(HWND Wnd, UINT Msg, ::WPARAM WParam, ::LPARAM LParam) {
  TWin32Backend* Self = OwnerOf(Wnd, Msg, LParam, &TWin32Backend::Window);
  return Self ? Self->MainMessage(Msg, WParam, LParam) : DefWindowProcW(Wnd, Msg, WParam, LParam);
}

::LRESULT TWin32Backend::MainMessage(UINT Msg, ::WPARAM WParam, ::LPARAM LParam) {
  switch (Msg) {
    case WM_MOUSEMOVE:
      if (!TrackingLeave) {
        TRACKMOUSEEVENT Track{sizeof Track, TME_LEAVE, Window, 0};
        TrackingLeave = TrackMouseEvent(&Track);
      }
      DeliverMouse(Msg, WParam, LParam);
      return 0;
    case WM_MOUSELEAVE:
      TrackingLeave = false;
      ArrowShown = false;  // what the pointer went over may have set another cursor
      Deliver([](TWindowEvents& E) { E.PointerLeft(); });
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // As a native button does: the release comes here wherever the pointer is then.
      LeftPressed = true;
      SetCapture(Window);
      DeliverMouse(Msg, WParam, LParam);
      return 0;
    case WM_LBUTTONUP:
      // Let go before the release is handled, which may open a modal box.
      if (std::exchange(LeftPressed, false)) ReleaseCapture();
      DeliverMouse(Msg, WParam, LParam);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: this press will not be released here.
      if (std::exchange(LeftPressed, false)) Deliver([](TWindowEvents& E) { E.CaptureLost(); });
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      DeliverMouse(Msg, WParam, LParam);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      DeliverKey(Msg, WParam, LParam);
      return 0;
    case WM_KILLFOCUS:
      Deliver([](TWindowEvents& E) { E.FocusLost(); });
      return 0;
    case WM_SETFOCUS:
      // Back from another window (the first focus comes before the first frame): the pointer
      // may have moved unseen meanwhile.
      if (Exposed) Deliver([](TWindowEvents& E) { E.PointerMayHaveMoved(); });
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // The system still has them: Alt+F4 closes, Alt+Space opens the window menu.
      DeliverKey(Msg, WParam, LParam);
      return DefWindowProcW(Window, Msg, WParam, LParam);
    case WM_SETCURSOR:
      // The client area's cursor is the arrow, set once as the pointer comes in: setting it
      // again at every move costs a round trip to the window system (under Wine, as much as
      // drawing the button).
      if (LOWORD(LParam) != HTCLIENT || reinterpret_cast<HWND>(WParam) != Window) {
        ArrowShown = false;
        return DefWindowProcW(Window, Msg, WParam, LParam);
      }
      if (!ArrowShown) SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
      ArrowShown = true;
      return TRUE;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole update region
    case WM_CLOSE:
      // The core closes the form, which calls CloseWindow.
      Deliver([](TWindowEvents& E) { E.CloseRequested(); });
      return 0;
    case WM_GETMINMAXINFO: {
      auto* Info = reinterpret_cast<MINMAXINFO*>(LParam);
      Info->ptMinTrackSize = Info->ptMaxTrackSize = Info->ptMaxSize = {OuterSize.cx, OuterSize.cy};
      return 0;
    }
    case kDpiChanged: {
      // Moved to a monitor of another scale (or the scale changed): take the place the system
      // suggests, then the core draws at the new scale and sets the exact client size.
      const RECT& Suggested = *reinterpret_cast<const RECT*>(LParam);
      Dpi = ScaleForDpi(LOWORD(WParam)).Dpi;
      OuterSize = {Suggested.right - Suggested.left, Suggested.bottom - Suggested.top};
      SetWindowPos(Window, nullptr, Suggested.left, Suggested.top, OuterSize.cx, OuterSize.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      const int NewDpi = Dpi;
      Deliver([&](TWindowEvents& E) { E.DpiChanged(NewDpi); });
      SetIcons();
      return 0;
    }
    case WM_NCHITTEST: {
      // The frame's edges do not resize, so they do not offer sizing cursors either.
      const ::LRESULT Hit = DefWindowProcW(Window, Msg, WParam, LParam);
      return Hit >= HTLEFT && Hit <= HTBOTTOMRIGHT ? HTBORDER : Hit;
    }
    case WM_GETOBJECT:
      return AnswerGetObject(WParam, LParam);
    case TWin32Instance::kToFront:
      BringToFront();
      return 0;
    case WM_ENABLE:
      AnnounceEnabled();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
      Window = nullptr;
      WindowDc = nullptr;  // the class's DCs go with their windows
      TrackingLeave = false;
      ArrowShown = false;
      LeftPressed = false;
      return 0;
    default:
      return DefWindowProcW(Window, Msg, WParam, LParam);
  }
}

void TWin32Backend::BringToFront() {
  if (IsIconic(Window)) ShowWindow(Window, SW_RESTORE);
  SetForegroundWindow(GetLastActivePopup(Window));
}

template <class TReport>
void TWin32Backend::Deliver(TReport Report) {
  if (!Events || Pending) return;
  try {
    Report(*Events);
  } catch (...) {
    Pending = std::current_exception();
  }
}

void TWin32Backend::DeliverMouse(UINT Msg, ::WPARAM WParam, ::LPARAM LParam) {
  const TPoint At = PointOf(LParam);
  const TShiftState Shift = ShiftOfMouse(WParam);
  // Each button's messages come as down, up, double click: WM_LBUTTONDOWN, WM_LBUTTONUP, ...
  const UINT Index = Msg - WM_LBUTTONDOWN;
  const TMouseButton Buttons[] = {mbLeft, mbRight, mbMiddle};
  Deliver([&](TWindowEvents& E) {
    if (Msg == WM_MOUSEMOVE) return E.PointerMoved(At, Shift);
    const TMouseButton Button = Buttons[Index / 3];
    switch (Index % 3) {
      case 0:
        return E.ButtonDown(Button, At, Shift);
      case 1:
        return E.ButtonUp(Button, At, Shift);
      default:
        return E.ButtonDouble(Button, At, Shift);
    }
  });
}

// Bit 30 of LParam: the key was down already, so this press is the keyboard's auto-repeat.
void TWin32Backend::DeliverKey(UINT Msg, ::WPARAM WParam, ::LPARAM LParam) {
  const TKeyCode Key = static_cast<TKeyCode>(WParam & 0xFF);
  const TShiftState Shift = ShiftOfKeys();
  const bool Repeat = (LParam & (1 << 30)) != 0;
  Deliver([&](TWindowEvents& E) {
    if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN)
      E.KeyDown(Key, Shift, Repeat);
    else
      E.KeyUp(Key, Shift);
  });
}

void TWin32Backend::Paint() {
  const HWND Wnd = Window;
  PAINTSTRUCT Ps;
  BeginPaint(Wnd, &Ps);
  const bool Uncovered = std::exchange(Exposed, true);
  // The core repaints the rectangle into its framebuffer and presents it through Present.
  const TRect Dirty{Ps.rcPaint.left, Ps.rcPaint.top, Ps.rcPaint.right, Ps.rcPaint.bottom};
  if (!Dirty.IsEmpty()) Deliver([&](TWindowEvents& E) { E.Paint(Dirty); });
  EndPaint(Wnd, &Ps);
  // What covered the window may have had the pointer's moves.
  if (Uncovered && !Dirty.IsEmpty()) Deliver([](TWindowEvents& E) { E.PointerMayHaveMoved(); });
}

}  // namespace vcl
