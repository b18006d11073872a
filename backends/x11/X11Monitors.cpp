// The monitors, from RandR or Xinerama.
#include "backends/x11/X11Monitors.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace vcl {

namespace {

// A window property of 32-bit cardinals; empty where it is not set.
std::vector<long> Cardinals(Display* Dpy, Window W, const char* Name) {
  std::vector<long> Values;
  const Atom Property = XInternAtom(Dpy, Name, True);
  Atom Type;
  int Format;
  unsigned long Count, After;
  unsigned char* Data = nullptr;
  if (Property != None &&
      XGetWindowProperty(Dpy, W, Property, 0, 1024, False, XA_CARDINAL, &Type, &Format, &Count,
                         &After, &Data) == Success &&
      Data && Format == 32) {
    const long* Longs = reinterpret_cast<const long*>(Data);  // format 32 travels as longs
    Values.assign(Longs, Longs + Count);
  }
  if (Data) XFree(Data);
  return Values;
}

// What the window manager leaves to windows on the current desktop, its panels left out
// (_NET_WORKAREA); empty where it says nothing.
TRect DesktopWorkArea(Display* Dpy, Window Root) {
  const std::vector<long> Areas = Cardinals(Dpy, Root, "_NET_WORKAREA");
  const std::vector<long> Current = Cardinals(Dpy, Root, "_NET_CURRENT_DESKTOP");
  const size_t Desktop = Current.empty() ? 0 : static_cast<size_t>(Current[0]);
  if (Areas.size() < 4 * (Desktop + 1)) return {};
  const long* A = &Areas[4 * Desktop];
  return {static_cast<int>(A[0]), static_cast<int>(A[1]), static_cast<int>(A[0] + A[2]),
          static_cast<int>(A[1] + A[3])};
}

}  // namespace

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
  const TRect Desktop = DesktopWorkArea(Dpy, Root);
  for (TMonitor& M : Found)
    if (const TRect Area = M.Bounds.Intersect(Desktop); !Area.IsEmpty()) M.WorkArea = Area;
  return ReachableMonitors(Found, {0, 0, ScreenSize.Width, ScreenSize.Height});
}

}  // namespace vcl
