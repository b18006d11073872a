// What the core asks of its one top-level window. The form decides it from its layout; a backend
// carries it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Png.h"
#include "vcl/Types.h"

namespace vcl {

// The frame around the client area. It is the look only: the window's size is fixed whatever
// its frame.
enum TWindowFrame : std::uint8_t { wfNone, wfThin, wfSizeable };

struct TWindowSettings {
  std::string Title;
  int ClientWidth = 0;
  int ClientHeight = 0;
  // The window's icon at each size it has, smallest first; empty when there is none.
  std::vector<TIconImage> Icons;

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

// The one placing rule: where the top-left corner of a window of Size goes. A centred window
// is centred on the primary monitor's work area, never across the seam between two monitors.
// Monitors holds at least one.
inline TPoint PlaceWindow(const TWindowSettings& Settings, const std::vector<TMonitor>& Monitors,
                          TSize Size) {
  if (!Settings.Centred) return Settings.Position;
  const TRect& Area = PrimaryMonitor(Monitors).WorkArea;
  return {Area.Left + (Area.Width() - Size.Width) / 2,
          Area.Top + (Area.Height() - Size.Height) / 2};
}

// Where the top-left corner of a box of Size goes over its owner window, Owner on the screen:
// centred over it, then moved as little as needed to stay on the monitor that holds the owner's
// centre (the primary one when none does); a box larger than that monitor keeps its top-left
// corner on it.
inline TPoint PlaceOver(const TRect& Owner, TSize Size, const std::vector<TMonitor>& Monitors) {
  const TPoint Centre{Owner.Left + Owner.Width() / 2, Owner.Top + Owner.Height() / 2};
  const TMonitor* On = &PrimaryMonitor(Monitors);
  for (const TMonitor& M : Monitors) {
    if (M.Bounds.Contains(Centre)) {
      On = &M;
      break;
    }
  }
  const TRect& Area = On->WorkArea;
  const auto Keep = [](int Start, int Length, int Low, int High) {
    if (Start + Length > High) Start = High - Length;
    return Start < Low ? Low : Start;
  };
  return {Keep(Centre.X - Size.Width / 2, Size.Width, Area.Left, Area.Right),
          Keep(Centre.Y - Size.Height / 2, Size.Height, Area.Top, Area.Bottom)};
}

}  // namespace vcl
