// The PNG format, as far as an icon's large image uses it: 8-bit RGBA or RGB, not interlaced.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vcl/Resources.h"

namespace vcl {

// One image of an icon: 0xAARRGGBB pixels, rows top-down.
struct TIconImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Argb;
};

// Takes an image's rows one at a time, top-down: each its width of 0xAARRGGBB pixels.
using TIconRowSink = std::function<void(const std::uint32_t* Row)>;

// The rows DecodeRows gives the sink it is passed, as one image of Width x Height.
template <typename TDecodeRows>
TIconImage CollectRows(int Width, int Height, const TDecodeRows& DecodeRows) {
  TIconImage Out{Width, Height, {}};
  Out.Argb.reserve(static_cast<std::size_t>(Width) * Height);
  DecodeRows(
      [&Out](const std::uint32_t* Row) { Out.Argb.insert(Out.Argb.end(), Row, Row + Out.Width); });
  return Out;
}

bool IsPng(TBytes Data);

// The size of a PNG of at most MaxSide pixels a side, from its header, having checked that its
// chunks are whole and that it is a kind DecodePngRows reads; raises EInvalidGraphic with the
// reason for one it cannot read.
struct TPngSize {
  int Width = 0;
  int Height = 0;
};
TPngSize PngSize(TBytes Data, int MaxSide);

// Decodes a PNG row by row, inflating no more than a row ahead, so that no copy of the whole
// image is made; raises EInvalidGraphic as PngSize does, or for damaged pixel data (after the
// rows before the damage have gone to Sink).
void DecodePngRows(TBytes Data, int MaxSide, const TIconRowSink& Sink);

// The whole image at once.
TIconImage DecodePng(TBytes Data, int MaxSide);

}  // namespace vcl
