// What the core asks of its one top-level window. The form decides it from its layout; a backend
// carries it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Types.h"

namespace vcl {

// The frame around the client area. It is the look only: the window's size is fixed whatever
// its frame.
enum TWindowFrame : std::uint8_t { wfNone, wfThin, wfSizeable };

struct TWindowSettings {
  std::string Title;
  int ClientWidth = 0;
  int ClientHeight = 0;
  // The window's icon as 0xAARRGGBB pixels, rows top-down; empty when there is none.
  int IconWidth = 0;
  int IconHeight = 0;
  std::vector<std::uint32_t> IconArgb;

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

// The one placing rule: where the top-left corner of a window of Size goes on Area (the screen,
// or the part of it that windows may cover).
inline TPoint PlaceWindow(const TWindowSettings& Settings, const TRect& Area, TSize Size) {
  if (!Settings.Centred) return Settings.Position;
  return {Area.Left + (Area.Width() - Size.Width) / 2,
          Area.Top + (Area.Height() - Size.Height) / 2};
}

}  // namespace vcl
