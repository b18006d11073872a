// Bitmaps, the icon, and the canvas that draws into a form's framebuffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Resources.h"
#include "vcl/Types.h"

namespace vcl {

struct TFramebuffer;

// A 24-bit picture; empty means it has no pixels. It draws from the rows of its BMP data as they
// are stored: a copy of its own, or, for data built into the program, those bytes themselves.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(const TBitmap& Other) { Assign(&Other); }
  TBitmap& operator=(const TBitmap& Other) {
    Assign(&Other);
    return *this;
  }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  // Copies another picture in; nullptr empties this one. A picture that borrows its bytes is
  // copied as a second borrower.
  void Assign(const TBitmap* Source);
  void SetSize(int Width, int Height);
  // Reads 24-bit uncompressed BMP data and keeps a copy of its pixels; anything else raises
  // EInvalidGraphic.
  void LoadFromBytes(TBytes Data);
  // The same for data that lasts as long as the program (built into it): the picture keeps no
  // copy, and draws from those bytes.
  void LoadFromLastingBytes(TBytes Data);

  // Pixels of row Y from the top: Width triples of blue, green, red. Writing through Row makes
  // a borrowed picture take a copy of its own first.
  std::uint8_t* Row(int Y);
  const std::uint8_t* Row(int Y) const { return FTopRow + Y * FRowStep; }
  TColor Pixel(int X, int Y) const {
    const std::uint8_t* P = Row(Y) + X * 3;
    return RGB(P[2], P[1], P[0]);
  }

 private:
  void Load(TBytes Data, bool Borrow);
  void TakeCopy();

  int FWidth = 0;
  int FHeight = 0;
  const std::uint8_t* FTopRow = nullptr;  // the first pixel of the top row
  std::ptrdiff_t FRowStep = 0;            // from one row to the next one down; < 0 bottom-up
  std::vector<std::uint8_t> FOwned;       // the rows, when the picture has them as its own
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
