// The hint popup: a pale yellow, bordered, never activated window sized to its text.
#include <algorithm>

#include "backends/win32/Win32Backend.h"

namespace vcl {

namespace {

constexpr wchar_t kHintClass[] = L"VeltrixHint";
constexpr int kPadX = 3;  // between the border and the text
constexpr int kPadY = 1;

}  // namespace

void TWin32Backend::CreateHintWindow() {
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = HintProc;
  Class.hInstance = Instance;
  Class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  Class.lpszClassName = kHintClass;
  RegisterClassExW(&Class);

  // Owned by the launcher's window, so it goes away with it and stays above it.
  Hint = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kHintClass, L"",
                         WS_POPUP, 0, 0, 0, 0, Window, nullptr, Instance, this);
}

// The system's message font at the window's scale: the metrics come at the system's scale, and
// are asked for at the window's where the system can tell them.
void TWin32Backend::MakeHintFont() {
  if (HintFont && HintFontDpi == Dpi) return;
  if (HintFont) DeleteObject(HintFont);
  HintFont = nullptr;
  HintFontDpi = Dpi;
  using TForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
  static const auto ForDpi = SystemFunction<TForDpi>(L"user32.dll", "SystemParametersInfoForDpi");
  // The metrics as the XP API level has them lack Vista's last member: XP refuses a size with
  // it, later systems take either. The function for a dpi, of Windows 10, gets the whole.
  struct : NONCLIENTMETRICSW {
    int PaddedBorderWidth;
  } Metrics{};
  Metrics.cbSize = sizeof Metrics;
  if (ForDpi &&
      ForDpi(SPI_GETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0, static_cast<UINT>(Dpi))) {
    HintFont = CreateFontIndirectW(&Metrics.lfMessageFont);
    return;
  }
  Metrics.cbSize = sizeof(NONCLIENTMETRICSW);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, Metrics.cbSize, &Metrics, 0)) {
    Metrics.lfMessageFont.lfHeight = MulDiv(Metrics.lfMessageFont.lfHeight, Dpi, SystemDpi());
    HintFont = CreateFontIndirectW(&Metrics.lfMessageFont);
  }
}

void TWin32Backend::ShowHint(const std::string& Text, TPoint ScreenPos) {
  if (!Hint) CreateHintWindow();
  if (!Hint) return;
  MakeHintFont();
  HintText = Widen(Text);
  // The title names the hint, for tools that look for it.
  SetWindowTextW(Hint, HintText.c_str());

  HDC Dc = GetDC(Hint);
  const HGDIOBJ Old = SelectObject(Dc, HintFont ? HintFont : GetStockObject(DEFAULT_GUI_FONT));
  RECT TextRect{0, 0, 0, 0};
  DrawTextW(Dc, HintText.c_str(), -1, &TextRect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(Dc, Old);
  ReleaseDC(Hint, Dc);
  const int Width = TextRect.right + 2 * (Px(1) + Px(kPadX));
  const int Height = TextRect.bottom + 2 * (Px(1) + Px(kPadY));

  // Moved as little as needed to stay on the screen the point is on.
  MONITORINFO Monitor{};
  Monitor.cbSize = sizeof Monitor;
  GetMonitorInfoW(MonitorFromPoint({ScreenPos.X, ScreenPos.Y}, MONITOR_DEFAULTTONEAREST), &Monitor);
  const RECT& Screen = Monitor.rcMonitor;
  const int X = std::max<int>(Screen.left, std::min<int>(ScreenPos.X, Screen.right - Width));
  const int Y = std::max<int>(Screen.top, std::min<int>(ScreenPos.Y, Screen.bottom - Height));

  SetWindowPos(Hint, HWND_TOPMOST, X, Y, Width, Height, SWP_NOACTIVATE);
  InvalidateRect(Hint, nullptr, TRUE);
  ShowWindow(Hint, SW_SHOWNOACTIVATE);
  UpdateWindow(Hint);
}

void TWin32Backend::HideHint() {
  if (Hint) ShowWindow(Hint, SW_HIDE);
}

::LRESULT CALLBACK TWin32Backend::HintProc(HWND Wnd, UINT Msg, ::WPARAM WParam, ::LPARAM LParam) {
  TWin32Backend* Self = OwnerOf(Wnd, Msg, LParam, &TWin32Backend::Hint);
  return Self ? Self->HintMessage(Msg, WParam, LParam) : DefWindowProcW(Wnd, Msg, WParam, LParam);
}

::LRESULT TWin32Backend::HintMessage(UINT Msg, ::WPARAM WParam, ::LPARAM LParam) {
  switch (Msg) {
    case WM_PAINT:
      PaintHint();
      return 0;
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // the pointer stays on whatever is below the hint
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCDESTROY:
      SetWindowLongPtrW(Hint, GWLP_USERDATA, 0);
      Hint = nullptr;
      return 0;
    default:
      return DefWindowProcW(Hint, Msg, WParam, LParam);
  }
}

void TWin32Backend::PaintHint() {
  PAINTSTRUCT Ps;
  HDC Dc = BeginPaint(Hint, &Ps);
  RECT Client;
  GetClientRect(Hint, &Client);

  FillRect(Dc, &Client, GetSysColorBrush(COLOR_INFOBK));
  const int Border = Px(1);
  for (int I = 0; I < Border; ++I) {
    const RECT Ring{Client.left + I, Client.top + I, Client.right - I, Client.bottom - I};
    FrameRect(Dc, &Ring, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }

  const HGDIOBJ Old = SelectObject(Dc, HintFont ? HintFont : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, 0x000000);
  const int PadX = Border + Px(kPadX), PadY = Border + Px(kPadY);
  RECT TextRect{Client.left + PadX, Client.top + PadY, Client.right - PadX, Client.bottom - PadY};
  DrawTextW(Dc, HintText.c_str(), -1, &TextRect, DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(Dc, Old);
  EndPaint(Hint, &Ps);
}

}  // namespace vcl
