// The monitors and their scale.
#pragma once

#include <vector>

#include "backends/win32/Win32Api.h"

namespace vcl {

std::vector<TMonitor> QueryMonitors();

// The system's own dots per inch: the scale of the whole screen where monitors have none of
// their own.
int SystemDpi();
// The primary monitor's, where a window opens; and Window's (its monitor's, where the system
// tells windows apart). Both as the core takes them (ScaleForDpi).
int PrimaryMonitorDpi();
int DpiOfWindow(HWND Window);
// The outer size of a window of Style with a client area of Client pixels at AtDpi.
SIZE OuterSizeOf(SIZE Client, DWORD Style, int AtDpi);
// A system metric at AtDpi.
int SystemMetricForDpi(int Index, int AtDpi);

}  // namespace vcl
