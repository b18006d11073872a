// A form's client area in memory, which the core draws into and a backend copies to the screen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "vcl/Types.h"

namespace vcl {

// 32-bit pixels, rows top-down, bytes blue, green, red and one unused, rows Stride bytes apart:
// the screen's own format, which X11's 24-bit-depth visuals and a top-down 32-bit DIB take as
// they are. The pixels are its own, or memory the screen reads (a backend's shared image),
// which it only borrows; a copy always has pixels of its own.
struct TFramebuffer {
  static constexpr int PixelBytes = 4;

  TFramebuffer() = default;
  // Width x Height black pixels of its own.
  TFramebuffer(int Width, int Height)
      : Width(Width),
        Height(Height),
        Stride(Width * PixelBytes),
        FOwned(static_cast<std::size_t>(Stride) * Height),
        FData(FOwned.data()) {}
  // Width x Height pixels in memory someone else owns and keeps while this lives.
  TFramebuffer(int Width, int Height, std::uint8_t* Memory, int Stride)
      : Width(Width), Height(Height), Stride(Stride), FData(Memory) {}

  TFramebuffer(const TFramebuffer& Other)
      : Width(Other.Width),
        Height(Other.Height),
        Stride(Other.Width * PixelBytes),
        FOwned(static_cast<std::size_t>(Stride) * Height),
        FData(FOwned.data()) {
    for (int Y = 0; Y < Height; ++Y) std::copy(Other.At(0, Y), Other.At(0, Y) + Stride, At(0, Y));
  }
  TFramebuffer(TFramebuffer&& Other) noexcept { *this = std::move(Other); }
  TFramebuffer& operator=(const TFramebuffer& Other) {
    if (this != &Other) *this = TFramebuffer(Other);
    return *this;
  }
  TFramebuffer& operator=(TFramebuffer&& Other) noexcept {
    Width = Other.Width;
    Height = Other.Height;
    Stride = Other.Stride;
    FOwned = std::move(Other.FOwned);  // a vector's move keeps its data where it is
    FData = Other.FData;
    Other.Width = Other.Height = Other.Stride = 0;
    Other.FData = nullptr;
    return *this;
  }

  int Width = 0;
  int Height = 0;
  int Stride = 0;

  TRect Bounds() const { return {0, 0, Width, Height}; }
  std::uint8_t* Data() { return FData; }
  const std::uint8_t* Data() const { return FData; }
  std::uint8_t* At(int X, int Y) {
    return FData + static_cast<std::size_t>(Y) * Stride + X * PixelBytes;
  }
  const std::uint8_t* At(int X, int Y) const {
    return FData + static_cast<std::size_t>(Y) * Stride + X * PixelBytes;
  }
  TColor Pixel(int X, int Y) const {
    const std::uint8_t* P = At(X, Y);
    return RGB(P[2], P[1], P[0]);
  }
  void SetPixel(int X, int Y, TColor Rgb) {
    std::uint8_t* P = At(X, Y);
    P[0] = GetBValue(Rgb);
    P[1] = GetGValue(Rgb);
    P[2] = GetRValue(Rgb);
    P[3] = 0;
  }

 private:
  std::vector<std::uint8_t> FOwned;
  std::uint8_t* FData = nullptr;
};

}  // namespace vcl
