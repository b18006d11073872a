// Bitmaps, the icon, and the canvas that draws into a form's framebuffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Resources.h"
#include "vcl/Types.h"

namespace vcl {

struct TFramebuffer;

// A 24-bit picture; empty means it has no pixels.
class TBitmap {
 public:
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  // Copies another picture in; nullptr empties this one.
  void Assign(const TBitmap* Source);
  void SetSize(int Width, int Height);
  // Reads 24-bit uncompressed BMP data; anything else raises EInvalidGraphic.
  void LoadFromBytes(TBytes Data);

  // Pixels in rows top-down, bytes blue, green, red, no row padding.
  std::uint8_t* Row(int Y) { return FPixels.data() + static_cast<size_t>(Y) * FWidth * 3; }
  const std::uint8_t* Row(int Y) const {
    return FPixels.data() + static_cast<size_t>(Y) * FWidth * 3;
  }
  TColor Pixel(int X, int Y) const {
    const std::uint8_t* P = Row(Y) + X * 3;
    return RGB(P[2], P[1], P[0]);
  }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint8_t> FPixels;
};

// The window's icon, decoded to 0xAARRGGBB pixels.
class TIcon {
 public:
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FPixels.empty(); }
  const std::vector<std::uint32_t>& Pixels() const { return FPixels; }
  // Reads the first image of an icon file: uncompressed, 4, 8, 24 or 32 bits per pixel.
  void LoadFromBytes(TBytes Data);

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FPixels;
};

// Fills Rect of Frame (clipped to it) with an RGB colour.
void FillFrame(TFramebuffer& Frame, const TRect& Rect, TColor Rgb);

struct TPen {
  TColor Color = clBlack;
};

struct TBrush {
  TColor Color = clWhite;
};

// Where a canvas draws: a framebuffer, the origin of its coordinates there, and the part of the
// framebuffer it may touch.
struct TSurface {
  TFramebuffer* Frame = nullptr;
  TPoint Origin;
  TRect Clip;
};

// Draws into a framebuffer through an origin and a clip rectangle. A subclass says where the
// surface is and is told which rectangle each drawing changed.
class TCanvas {
 public:
  virtual ~TCanvas() = default;

  TPen Pen;
  TBrush Brush;

  // As the Windows API draws it: the pen outlines X1..X2-1 by Y1..Y2-1 one pixel wide, the
  // brush fills the inside.
  void Rectangle(int X1, int Y1, int X2, int Y2);
  // Draws the picture unscaled with its top-left corner at (X, Y); an empty one draws nothing.
  void Draw(int X, int Y, const TBitmap& Picture);

 protected:
  virtual TSurface AcquireSurface() = 0;
  virtual TColor ColorToRGB(TColor Color) = 0;
  // A drawing changed this rectangle of the framebuffer.
  virtual void Changed(const TRect& FrameRect) = 0;
};

}  // namespace vcl
