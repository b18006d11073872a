// The hint popup: a pale yellow, bordered, never activated window where the core places it, its
// text drawn by the system in its message font, as its tooltips are.
#include "backends/win32/Win32Backend.h"
#include "backends/win32/Win32Screen.h"
#include "backends/win32/Win32Text.h"

namespace vcl {

namespace {

constexpr wchar_t kHintClass[] = L"VeltrixHint";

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

TSize TWin32Backend::TextSize(const std::string& Text) {
  MakeHintFont();
  const std::wstring Wide = Widen(Text);
  HDC Dc = GetDC(nullptr);
  const HGDIOBJ Old = SelectObject(Dc, HintFont ? HintFont : GetStockObject(DEFAULT_GUI_FONT));
  RECT TextRect{0, 0, 0, 0};
  DrawTextW(Dc, Wide.c_str(), -1, &TextRect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(Dc, Old);
  ReleaseDC(nullptr, Dc);
  return {TextRect.right, TextRect.bottom};
}

void TWin32Backend::Show(const std::string& Text, const THintPlace& Place) {
  if (!Hint) CreateHintWindow();
  if (!Hint) return;
  MakeHintFont();
  HintText = Widen(Text);
  HintPlace = Place;
  // The title names the hint, for tools that look for it.
  SetWindowTextW(Hint, HintText.c_str());

  const TPoint Origin = ClientOrigin();
  const TRect Box = Place.Box.Offset(Origin.X, Origin.Y);
  SetWindowPos(Hint, HWND_TOPMOST, Box.Left, Box.Top, Box.Width(), Box.Height(), SWP_NOACTIVATE);
  InvalidateRect(Hint, nullptr, TRUE);
  ShowWindow(Hint, SW_SHOWNOACTIVATE);
  UpdateWindow(Hint);
}

void TWin32Backend::Hide() {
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
  for (int I = 0; I < HintPlace.Border; ++I) {
    const RECT Ring{Client.left + I, Client.top + I, Client.right - I, Client.bottom - I};
    FrameRect(Dc, &Ring, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }

  const HGDIOBJ Old = SelectObject(Dc, HintFont ? HintFont : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, 0x000000);
  const TPoint At = HintPlace.TextAt;
  RECT TextRect{Client.left + At.X, Client.top + At.Y, Client.right - At.X, Client.bottom - At.Y};
  DrawTextW(Dc, HintText.c_str(), -1, &TextRect, DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(Dc, Old);
  EndPaint(Hint, &Ps);
}

}  // namespace vcl
