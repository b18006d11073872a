// A form's client area in memory, which the core draws into and a backend copies to the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcl/Types.h"

namespace vcl {

// 24-bit pixels, rows top-down, bytes blue, green, red, each row padded to four bytes (Stride),
// as a top-down device-independent bitmap lays them out.
struct TFramebuffer {
  TFramebuffer() = default;
  // Width x Height black pixels.
  TFramebuffer(int Width, int Height)
      : Width(Width),
        Height(Height),
        Stride((Width * 3 + 3) & ~3),
        Pixels(static_cast<std::size_t>(Stride) * Height) {}

  int Width = 0;
  int Height = 0;
  int Stride = 0;
  std::vector<std::uint8_t> Pixels;

  TRect Bounds() const { return {0, 0, Width, Height}; }
  std::uint8_t* At(int X, int Y) {
    return Pixels.data() + static_cast<std::size_t>(Y) * Stride + X * 3;
  }
  const std::uint8_t* At(int X, int Y) const {
    return Pixels.data() + static_cast<std::size_t>(Y) * Stride + X * 3;
  }
  TColor Pixel(int X, int Y) const {
    const std::uint8_t* P = At(X, Y);
    return RGB(P[2], P[1], P[0]);
  }
};

}  // namespace vcl
