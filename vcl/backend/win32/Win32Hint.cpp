// The hint popup: a pale yellow, bordered, never activated window sized to its text.
#include <algorithm>

#include "vcl/backend/win32/Win32Backend.h"

namespace vcl {

namespace {

constexpr char kHintClass[] = "VeltrixHint";
constexpr int kPadX = 3;  // between the border and the text
constexpr int kPadY = 1;

}  // namespace

void TWin32Backend::CreateHintWindow() {
  WNDCLASSEXA Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = HintProc;
  Class.hInstance = Instance;
  Class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  Class.lpszClassName = kHintClass;
  RegisterClassExA(&Class);

  NONCLIENTMETRICSA Metrics{};
  Metrics.cbSize = sizeof Metrics;
  if (!HintFont && SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0))
    HintFont = CreateFontIndirectA(&Metrics.lfMessageFont);

  // Owned by the launcher's window, so it goes away with it and stays above it.
  Hint = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kHintClass, "",
                         WS_POPUP, 0, 0, 0, 0, Window, nullptr, Instance, this);
}

void TWin32Backend::ShowHint(const std::string& Text, TPoint ScreenPos) {
  if (!Hint) CreateHintWindow();
  if (!Hint) return;
  HintText = Text;
  // The title names the hint, for tools that look for it.
  SetWindowTextA(Hint, Text.c_str());

  HDC Dc = GetDC(Hint);
  const HGDIOBJ Old = SelectObject(Dc, HintFont ? HintFont : GetStockObject(DEFAULT_GUI_FONT));
  RECT TextRect{0, 0, 0, 0};
  DrawTextA(Dc, Text.c_str(), -1, &TextRect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(Dc, Old);
  ReleaseDC(Hint, Dc);
  const int Width = TextRect.right + 2 * (1 + kPadX);
  const int Height = TextRect.bottom + 2 * (1 + kPadY);

  // Moved as little as needed to stay on the screen the point is on.
  MONITORINFO Monitor{};
  Monitor.cbSize = sizeof Monitor;
  GetMonitorInfoA(MonitorFromPoint({ScreenPos.X, ScreenPos.Y}, MONITOR_DEFAULTTONEAREST), &Monitor);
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
  return Self ? Self->HintMessage(Msg, WParam, LParam) : DefWindowProcA(Wnd, Msg, WParam, LParam);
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
      SetWindowLongPtrA(Hint, GWLP_USERDATA, 0);
      Hint = nullptr;
      return 0;
    default:
      return DefWindowProcA(Hint, Msg, WParam, LParam);
  }
}

void TWin32Backend::PaintHint() {
  PAINTSTRUCT Ps;
  HDC Dc = BeginPaint(Hint, &Ps);
  RECT Client;
  GetClientRect(Hint, &Client);

  FillRect(Dc, &Client, GetSysColorBrush(COLOR_INFOBK));
  FrameRect(Dc, &Client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

  const HGDIOBJ Old = SelectObject(Dc, HintFont ? HintFont : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, 0x000000);
  RECT TextRect{Client.left + 1 + kPadX, Client.top + 1 + kPadY, Client.right - 1 - kPadX,
                Client.bottom - 1 - kPadY};
  DrawTextA(Dc, HintText.c_str(), -1, &TextRect, DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(Dc, Old);
  EndPaint(Hint, &Ps);
}

}  // namespace vcl
