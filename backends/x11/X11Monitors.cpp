// The monitors, from RandR or Xinerama.
#include "backends/x11/X11Monitors.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/extensions/panoramiXproto.h>
#include <X11/extensions/randrproto.h>

#include <cstring>

#include "backends/x11/X11Requests.h"

namespace vcl {

namespace {

// The protocol struct T at Offset of a reply; false where the reply is shorter.
template <typename T>
bool ReadAt(const std::vector<std::uint8_t>& Reply, std::size_t Offset, T& Out) {
  if (Reply.size() < Offset + sizeof(T)) return false;
  std::memcpy(&Out, Reply.data() + Offset, sizeof(T));
  return true;
}

// A property of 32-bit cardinals from its GetProperty reply; empty where it is not set.
std::vector<long> Cardinals(const std::vector<std::uint8_t>& Reply) {
  xGetPropertyReply Head;
  if (!ReadAt(Reply, 0, Head) || Head.propertyType != XA_CARDINAL || Head.format != 32) return {};
  std::vector<long> Values;
  for (CARD32 I = 0; I < Head.nItems; ++I) {
    std::int32_t Value;
    if (!ReadAt(Reply, sz_xGetPropertyReply + 4 * I, Value)) break;
    Values.push_back(Value);
  }
  return Values;
}

// What the window manager leaves to windows on the current desktop, its panels left out
// (_NET_WORKAREA); empty where it says nothing.
TRect DesktopWorkArea(const std::vector<long>& Areas, const std::vector<long>& Current) {
  const size_t Desktop = Current.empty() ? 0 : static_cast<size_t>(Current[0]);
  if (Areas.size() < 4 * (Desktop + 1)) return {};
  const long* A = &Areas[4 * Desktop];
  return {static_cast<int>(A[0]), static_cast<int>(A[1]), static_cast<int>(A[0] + A[2]),
          static_cast<int>(A[1] + A[3])};
}

}  // namespace

std::vector<TMonitor> QueryMonitors(Display* Dpy, Window Root, TSize ScreenSize,
                                    const TX11MonitorSources& Sources) {
  std::vector<TMonitor> Found;
  const auto Add = [&Found](int X, int Y, int Width, int Height, bool Primary) {
    const TRect Bounds{X, Y, X + Width, Y + Height};
    if (!Bounds.IsEmpty()) Found.push_back({Bounds, Bounds, Primary});
  };
  // All in one round trip: a server before RandR 1.5 answers the monitors with an error.
  TX11Batch Batch(Dpy);
  int Version = -1, Monitors = -1;
  if (const int Randr = Sources.Randr.Opcode) {
    const CARD32 Wanted[2] = {1, 5};
    Version = Batch.Extension(Randr, X_RRQueryVersion, Wanted, sizeof Wanted);
    xRRGetMonitorsReq Ask{};
    Ask.window = static_cast<CARD32>(Root);
    Ask.get_active = True;
    Monitors = Batch.Extension(Randr, X_RRGetMonitors, reinterpret_cast<const char*>(&Ask) + 4,
                               sz_xRRGetMonitorsReq - 4);
  }
  const int Areas = Batch.GetProperty(Root, Sources.Workarea, XA_CARDINAL, 1024);
  const int Current = Batch.GetProperty(Root, Sources.CurrentDesktop, XA_CARDINAL, 1);

  xRRQueryVersionReply Have;
  xRRGetMonitorsReply Head;
  if (Version >= 0 && ReadAt(Batch.Reply(Version), 0, Have) &&
      (Have.majorVersion > 1 || Have.minorVersion >= 5) && ReadAt(Batch.Reply(Monitors), 0, Head)) {
    const std::vector<std::uint8_t>& Reply = Batch.Reply(Monitors);
    std::size_t At = sz_xRRGetMonitorsReply;
    xRRMonitorInfo M;
    for (CARD32 I = 0; I < Head.nmonitors && ReadAt(Reply, At, M); ++I) {
      Add(M.x, M.y, M.width, M.height, M.primary);
      At += sz_xRRMonitorInfo + 4 * static_cast<std::size_t>(M.noutput);
    }
  }
  if (Found.empty() && Sources.Xinerama.Opcode) {
    TX11Batch Heads(Dpy);
    const int Active = Heads.Extension(Sources.Xinerama.Opcode, X_XineramaIsActive, nullptr, 0);
    const int Screens =
        Heads.Extension(Sources.Xinerama.Opcode, X_XineramaQueryScreens, nullptr, 0);
    xXineramaIsActiveReply State;
    xXineramaQueryScreensReply List;
    if (ReadAt(Heads.Reply(Active), 0, State) && State.state &&
        ReadAt(Heads.Reply(Screens), 0, List)) {
      xXineramaScreenInfo S;
      for (CARD32 I = 0;
           I < List.number && ReadAt(Heads.Reply(Screens),
                                     sz_XineramaQueryScreensReply + sz_XineramaScreenInfo * I, S);
           ++I)
        Add(S.x_org, S.y_org, S.width, S.height, I == 0);
    }
  }
  const TRect Desktop =
      DesktopWorkArea(Cardinals(Batch.Reply(Areas)), Cardinals(Batch.Reply(Current)));
  for (TMonitor& M : Found)
    if (const TRect Area = M.Bounds.Intersect(Desktop); !Area.IsEmpty()) M.WorkArea = Area;
  return ReachableMonitors(Found, {0, 0, ScreenSize.Width, ScreenSize.Height});
}

}  // namespace vcl
