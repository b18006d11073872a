// The monitors, from RandR or Xinerama.
#include "backends/x11/X11Monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace vcl {

std::vector<TMonitor> QueryMonitors(Display* Dpy, Window Root, TSize ScreenSize) {
  std::vector<TMonitor> Found;
  const auto Add = [&Found](int X, int Y, int Width, int Height, bool Primary) {
    const TRect Bounds{X, Y, X + Width, Y + Height};
    if (!Bounds.IsEmpty()) Found.push_back({Bounds, Bounds, Primary});
  };
  int EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
  if (XRRQueryExtension(Dpy, &EventBase, &ErrorBase) && XRRQueryVersion(Dpy, &Major, &Minor) &&
      (Major > 1 || Minor >= 5)) {
    int Count = 0;
    if (XRRMonitorInfo* List = XRRGetMonitors(Dpy, Root, True, &Count)) {
      for (int I = 0; I < Count; ++I)
        Add(List[I].x, List[I].y, List[I].width, List[I].height, List[I].primary);
      XRRFreeMonitors(List);
    }
  }
  if (Found.empty() && XineramaIsActive(Dpy)) {
    int Count = 0;
    if (XineramaScreenInfo* Heads = XineramaQueryScreens(Dpy, &Count)) {
      for (int I = 0; I < Count; ++I)
        Add(Heads[I].x_org, Heads[I].y_org, Heads[I].width, Heads[I].height, I == 0);
      XFree(Heads);
    }
  }
  if (Found.empty()) Add(0, 0, ScreenSize.Width, ScreenSize.Height, true);
  return Found;
}

}  // namespace vcl
