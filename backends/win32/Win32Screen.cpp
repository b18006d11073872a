// The monitors, and the DPI functions of newer systems with their fallbacks.
#include "backends/win32/Win32Screen.h"

namespace vcl {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR Handle, HDC, LPRECT, ::LPARAM Found) {
  MONITORINFO Info{};
  Info.cbSize = sizeof Info;
  if (GetMonitorInfoW(Handle, &Info)) {
    const RECT &B = Info.rcMonitor, &W = Info.rcWork;
    reinterpret_cast<std::vector<TMonitor>*>(Found)->push_back(
        {{B.left, B.top, B.right, B.bottom},
         {W.left, W.top, W.right, W.bottom},
         (Info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

}  // namespace

std::vector<TMonitor> QueryMonitors() {
  std::vector<TMonitor> Found;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<::LPARAM>(&Found));
  if (Found.empty()) {
    RECT Work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    Found.push_back({{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                     {Work.left, Work.top, Work.right, Work.bottom},
                     true});
  }
  return Found;
}

int SystemDpi() {
  HDC Screen = GetDC(nullptr);
  const int Dpi = GetDeviceCaps(Screen, LOGPIXELSX);
  ReleaseDC(nullptr, Screen);
  return Dpi;
}

int PrimaryMonitorDpi() {
  using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto GetDpiForMonitor =
      SystemFunction<TGetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
  UINT X = 0, Y = 0;
  int Dpi = 0;
  if (GetDpiForMonitor &&
      GetDpiForMonitor(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), 0, &X, &Y) == S_OK)
    Dpi = static_cast<int>(X);  // MDT_EFFECTIVE_DPI
  else
    Dpi = SystemDpi();
  return ScaleForDpi(Dpi).Dpi;
}

int DpiOfWindow(HWND Window) {
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  static const auto GetDpiForWindow =
      SystemFunction<TGetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
  const int Found = GetDpiForWindow && Window ? static_cast<int>(GetDpiForWindow(Window)) : 0;
  return ScaleForDpi(Found ? Found : SystemDpi()).Dpi;
}

SIZE OuterSizeOf(SIZE Client, DWORD Style, int AtDpi) {
  using TAdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto AdjustForDpi =
      SystemFunction<TAdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT Outer{0, 0, Client.cx, Client.cy};
  if (!AdjustForDpi || !AdjustForDpi(&Outer, Style, FALSE, 0, static_cast<UINT>(AtDpi)))
    AdjustWindowRectEx(&Outer, Style, FALSE, 0);
  return {Outer.right - Outer.left, Outer.bottom - Outer.top};
}

int SystemMetricForDpi(int Index, int AtDpi) {
  using TMetricForDpi = int(WINAPI*)(int, UINT);
  static const auto MetricForDpi =
      SystemFunction<TMetricForDpi>(L"user32.dll", "GetSystemMetricsForDpi");
  return MetricForDpi ? MetricForDpi(Index, static_cast<UINT>(AtDpi)) : GetSystemMetrics(Index);
}

}  // namespace vcl
