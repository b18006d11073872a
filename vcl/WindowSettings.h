// What the core asks of its one top-level window. The form decides it from its layout; a backend
// carries it out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/Scale.h"
#include "vcl/Types.h"

namespace vcl {

// The frame around the client area. It is the look only: the window's size is fixed whatever
// its frame.
enum TWindowFrame : std::uint8_t { wfNone, wfThin, wfSizeable };

struct TWindowSettings {
  std::string Title;
  int ClientWidth = 0;
  int ClientHeight = 0;
  // The window's icon at each size it has, decoded as the backend asks; empty when there is none.
  TIcon Icon;

  // The title bar and what it offers; without a caption there is no title bar at all.
  bool Caption = true;
  bool SystemMenu = true;  // the window menu and the close button
  bool MinimizeBox = true;
  bool MaximizeBox = true;
  TWindowFrame Frame = wfSizeable;

  // Centred on the screen, or else with its top-left corner at Position.
  bool Centred = false;
  TPoint Position;
};

// One monitor as the window system reports it: where it is on the screen, and the part of it
// that windows may cover (without its task bars).
struct TMonitor {
  TRect Bounds;
  TRect WorkArea;
  bool Primary = false;
};

// The monitor a window opens on: the primary one, or the first where none is marked so.
inline const TMonitor& PrimaryMonitor(const std::vector<TMonitor>& Monitors) {
  for (const TMonitor& M : Monitors)
    if (M.Primary) return M;
  return Monitors.front();
}

// The monitors windows may use, from those a window system reports: each cut to the screen
// (Screen: the root window, the virtual screen), since nothing beyond it can be seen; one that
// lies outside it or has no size is left out, and where that was the primary one, the first left
// takes its place. With none left, the whole screen is the one monitor.
inline std::vector<TMonitor> ReachableMonitors(const std::vector<TMonitor>& Found,
                                               const TRect& Screen) {
  std::vector<TMonitor> Reachable;
  for (const TMonitor& M : Found) {
    const TMonitor Cut{M.Bounds.Intersect(Screen), M.WorkArea.Intersect(Screen), M.Primary};
    if (!Cut.WorkArea.IsEmpty()) Reachable.push_back(Cut);
  }
  if (Reachable.empty()) Reachable.push_back({Screen, Screen, true});
  return Reachable;
}

// Monitors on the screen as a window whose client area's top-left corner is at Origin sees them:
// in its client coordinates.
inline std::vector<TMonitor> MonitorsAround(std::vector<TMonitor> Monitors, TPoint Origin) {
  for (TMonitor& M : Monitors) {
    M.Bounds = M.Bounds.Offset(-Origin.X, -Origin.Y);
    M.WorkArea = M.WorkArea.Offset(-Origin.X, -Origin.Y);
  }
  return Monitors;
}

// The monitor that holds Point, or the primary one when none does.
inline const TMonitor& MonitorAt(TPoint Point, const std::vector<TMonitor>& Monitors) {
  for (const TMonitor& M : Monitors)
    if (M.Bounds.Contains(Point)) return M;
  return PrimaryMonitor(Monitors);
}

// Where a span of Length that wants to start at Start goes between Low and High: moved as little
// as needed to end by High, and never starting before Low.
inline int KeepBetween(int Start, int Length, int Low, int High) {
  if (Start + Length > High) Start = High - Length;
  return Start < Low ? Low : Start;
}

// Where the top-left corner of a window of Size that wants to be at Wanted goes on Area: moved as
// little as needed to lie inside it; too big for it, its top-left corner on it, so that its title
// bar and its heading can still be reached.
inline TPoint KeepInside(TPoint Wanted, TSize Size, const TRect& Area) {
  return {KeepBetween(Wanted.X, Size.Width, Area.Left, Area.Right),
          KeepBetween(Wanted.Y, Size.Height, Area.Top, Area.Bottom)};
}

// The one placing rule: where the top-left corner of a window of Size goes. A centred window
// is centred on the primary monitor's work area, never across the seam between two monitors;
// one at its own position stays where it asked to be. Either is kept inside the work area of
// the monitor it opens on. Monitors holds at least one.
inline TPoint PlaceWindow(const TWindowSettings& Settings, const std::vector<TMonitor>& Monitors,
                          TSize Size) {
  if (!Settings.Centred)
    return KeepInside(Settings.Position, Size, MonitorAt(Settings.Position, Monitors).WorkArea);
  const TRect& Area = PrimaryMonitor(Monitors).WorkArea;
  return KeepInside(
      {Area.Left + (Area.Width() - Size.Width) / 2, Area.Top + (Area.Height() - Size.Height) / 2},
      Size, Area);
}

// Whether a window of Size placed at At fits on the monitor that holds At. One that does not was
// put at that monitor's top-left corner: a backend that places the client area where it may get
// a frame around it then puts the frame there instead, title bar included.
inline bool FitsOnMonitor(TPoint At, TSize Size, const std::vector<TMonitor>& Monitors) {
  const TRect& Area = MonitorAt(At, Monitors).WorkArea;
  return At.X + Size.Width <= Area.Right && At.Y + Size.Height <= Area.Bottom;
}

// Where the top-left corner of a box of Size goes over its owner window, Owner on the screen:
// centred over it, then kept inside the work area of the monitor that holds the owner's centre
// (the primary one when none does), as a window is.
inline TPoint PlaceOver(const TRect& Owner, TSize Size, const std::vector<TMonitor>& Monitors) {
  const TPoint Centre{Owner.Left + Owner.Width() / 2, Owner.Top + Owner.Height() / 2};
  return KeepInside({Centre.X - Size.Width / 2, Centre.Y - Size.Height / 2}, Size,
                    MonitorAt(Centre, Monitors).WorkArea);
}

// The hint's metrics in units, at the screen's scale on every platform: a one-unit black border,
// the padding between it and the text, and how far below the pointer it opens (clear of the
// pointer's arrow).
constexpr int HintBorder = 1;
constexpr int HintPaddingX = 4;
constexpr int HintPaddingY = 2;
constexpr int HintBelowPointer = 20;

// A hint popup as the core lays it out, in device pixels: Box on the screen, its border
// included, Border wide; the text's top-left corner at TextAt from the box's.
struct THintPlace {
  TRect Box;
  int Border = 0;
  TPoint TextAt;
  bool operator==(const THintPlace&) const = default;
};

// The one rule for the hint's place, in the coordinates of Pointer and Monitors. The text is
// measured in its font (TextSize, device pixels); the box goes HintBelowPointer units below the
// pointer, its left edge at the pointer's, moved left as little as needed to stay on the
// pointer's monitor. Where there is no room below, it stands above the pointer instead, ending
// just above it. So it never covers the pointer's point: a hint under the pointer would take the
// pointer off the control it tells of, and that hides the hint. With no monitors (a compositor
// that keeps popups on the screen itself) it goes below the pointer.
inline THintPlace PlaceHint(TPoint Pointer, TSize TextSize, TScale Scale,
                            const std::vector<TMonitor>& Monitors) {
  THintPlace Place;
  Place.Border = std::max(1, Scale.ToDevice(HintBorder));  // shown at the smallest scale too
  Place.TextAt = {Place.Border + Scale.ToDevice(HintPaddingX),
                  Place.Border + Scale.ToDevice(HintPaddingY)};
  const int Width = TextSize.Width + 2 * Place.TextAt.X;
  const int Height = TextSize.Height + 2 * Place.TextAt.Y;

  const int TopBelow = Pointer.Y + Scale.ToDevice(HintBelowPointer);
  if (Monitors.empty()) {
    Place.Box = {Pointer.X, TopBelow, Pointer.X + Width, TopBelow + Height};
    return Place;
  }
  const TRect& Area = MonitorAt(Pointer, Monitors).Bounds;
  const int Left = KeepBetween(Pointer.X, Width, Area.Left, Area.Right);
  const int TopAbove = Pointer.Y - Height;
  // Below where it fits, else above where it fits, else on the side with the more room.
  const bool FitsBelow = TopBelow + Height <= Area.Bottom;
  const bool FitsAbove = TopAbove >= Area.Top;
  const bool GoesBelow =
      FitsBelow || (!FitsAbove && Area.Bottom - Pointer.Y > Pointer.Y - Area.Top);
  const int Top = GoesBelow ? TopBelow : TopAbove;
  Place.Box = {Left, Top, Left + Width, Top + Height};
  return Place;
}

}  // namespace vcl
