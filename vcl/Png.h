// The PNG format, as far as an icon's large image uses it: 8-bit RGBA or RGB, not interlaced.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Resources.h"

namespace vcl {

// One image of an icon: 0xAARRGGBB pixels, rows top-down.
struct TIconImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Argb;
};

bool IsPng(TBytes Data);

// Reads a PNG of at most MaxSide pixels a side; raises EInvalidGraphic with the reason for one
// it cannot read.
TIconImage DecodePng(TBytes Data, int MaxSide);

}  // namespace vcl
