// The BMP and icon file formats: as much of them as the launcher's pictures use.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Resources.h"

namespace vcl {

struct TDecodedBmp {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;  // rows top-down, blue green red, no padding
};

// Reads a 24-bit uncompressed BMP, bottom-up or top-down; raises EInvalidGraphic with the
// reason for anything else.
TDecodedBmp DecodeBmp(TBytes Data);

// Writes a 24-bit bottom-up BMP at 2834 pixels per metre from rows top-down (blue green red,
// Stride bytes apart).
std::vector<std::uint8_t> EncodeBmp(int Width, int Height, const std::uint8_t* Pixels, int Stride);

struct TDecodedIcon {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Argb;  // rows top-down
};

// Reads the first image of an icon file: an uncompressed DIB of 4, 8, 24 or 32 bits per pixel
// with its transparency mask.
TDecodedIcon DecodeIcon(TBytes Data);

}  // namespace vcl
