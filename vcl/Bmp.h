// The BMP and icon file formats: as much of them as the launcher's pictures use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcl/Png.h"
#include "vcl/Resources.h"

namespace vcl {

// Where a 24-bit uncompressed BMP keeps its pixels: Height rows of Width blue, green, red
// triples, Stride bytes apart, from byte Offset on; the first row stored is the bottom one
// unless TopDown.
struct TBmpLayout {
  int Width = 0;
  int Height = 0;
  std::size_t Offset = 0;
  std::size_t Stride = 0;
  bool TopDown = false;
};

// Checks a 24-bit uncompressed BMP, bottom-up or top-down, and says where its pixels are;
// raises EInvalidGraphic with the reason for anything else.
TBmpLayout ParseBmp(TBytes Data);
// The same from the first bytes of a file of FileSize bytes: at least its headers.
TBmpLayout ParseBmpHeader(TBytes Head, std::size_t FileSize);

// Writes a 24-bit bottom-up BMP at 2834 pixels per metre from rows top-down, Stride bytes apart,
// of pixels PixelBytes long that begin blue, green, red (3: no more; 4: one byte unused).
std::vector<std::uint8_t> EncodeBmp(int Width, int Height, const std::uint8_t* Pixels, int Stride,
                                    int PixelBytes = 3);

// The largest icon image read: the shell's largest, 256 x 256.
constexpr int kMaxIconSide = 256;

// One image of an icon file, as its header gives it: its size, its colours, and its bytes (an
// uncompressed DIB of 4, 8, 24 or 32 bits per pixel with its transparency mask, or a PNG, as
// Vista and later keep the large ones).
struct TIconEntry {
  int Width = 0;
  int Height = 0;
  int Bits = 0;  // per pixel; 32 for a PNG
  TBytes Data;   // within the icon file's bytes
};

// Reads an icon file's directory and its images' headers, checking that each image is whole and
// of a kind that decodes, but decoding no pixels. Each size comes once, at the most colours the
// file holds it in, smallest first. Raises EInvalidGraphic with the reason for a file it cannot
// read.
std::vector<TIconEntry> ReadIconDirectory(TBytes Data);

// Decodes one image row by row, top-down, holding no more than a row of it; raises
// EInvalidGraphic where a PNG's pixel data is damaged (after the rows before the damage).
void DecodeIconRows(const TIconEntry& Image, const TIconRowSink& Sink);
TIconImage DecodeIconImage(const TIconEntry& Image);

// Every image of an icon file, decoded: ReadIconDirectory's, in its order.
std::vector<TIconImage> DecodeIcons(TBytes Data);

}  // namespace vcl
