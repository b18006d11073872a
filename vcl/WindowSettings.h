// What the core asks of its one top-level window. The form decides it from its layout; a backend
// carries it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Types.h"

namespace vcl {

struct TWindowSettings {
  std::string Title;
  int ClientWidth = 0;
  int ClientHeight = 0;
  // The window's icon as 0xAARRGGBB pixels, rows top-down; empty when there is none.
  int IconWidth = 0;
  int IconHeight = 0;
  std::vector<std::uint32_t> IconArgb;
};

// Where the top-left corner of a window of Size goes so that it is centred in Area.
inline TPoint CentredIn(const TRect& Area, TSize Size) {
  return {Area.Left + (Area.Width() - Size.Width) / 2, Area.Top + (Area.Height() - Size.Height) / 2};
}

}  // namespace vcl
