// Bitmaps, the icon, and the canvas that draws into a form's framebuffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Bmp.h"
#include "vcl/Png.h"
#include "vcl/Resources.h"
#include "vcl/Scale.h"
#include "vcl/Types.h"

namespace vcl {

struct TFramebuffer;

struct TResampleAxis;

// Takes a picture's rows one at a time, in whatever order they come (TBitmap::DeviceRows).
class TRowSink {
 public:
  // Row Y of the picture at the size asked for: its pixels, good for this call.
  virtual void Take(int Y, const std::uint8_t* Row) = 0;

 protected:
  ~TRowSink() = default;
};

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
  // A picture moved from is left empty; its rows move without a copy.
  TBitmap(TBitmap&& Other) noexcept { *this = std::move(Other); }
  TBitmap& operator=(TBitmap&& Other) noexcept;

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
  // The named picture among resources that outlive it (Lasting ones): its size from its BMP
  // header now, its rows found (unpacked, where the resources hold them so) when they are first
  // read, which is when it is first drawn. A header that is not of a 24-bit uncompressed BMP
  // raises EInvalidGraphic, and a resource that is not there EReadError.
  void LoadFromResource(const TResourceSource& Resources, const std::string& Name);

  // Where the same picture drawn at twice the size is, among resources that outlive this
  // picture. It is read only when a screen's scale first asks for it.
  void SetDoubleSizeSource(const TResourceSource* Resources, std::string Name);
  // The picture as Width x Height pixels of a screen: itself at its own size; else the
  // double-size picture, area-averaged down (or filtered up) to that size unless it is that
  // size; without one, itself resampled. The last resampled size is kept for the next draw.
  const TBitmap& ForDevice(int Width, int Height) const;
  // Rows Top..Bottom-1 of the picture as ForDevice(Width, Height) has them, handed to Sink in
  // the order they are made. The first time it is drawn at a size it keeps nothing: rows still
  // packed are unpacked a block at a time, and resampled a row at a time where the size asks for
  // it. From its second drawing at that size on, it is kept as ForDevice keeps it. Most pictures
  // are drawn once a scale (the backdrop), and keeping those would only add to what the window
  // holds, and to what its first frame costs.
  void DeviceRows(int Width, int Height, int Top, int Bottom, TRowSink& Sink) const;

  // Pixels of row Y from the top: Width triples of blue, green, red. Writing through Row makes
  // a borrowed picture take a copy of its own first, and lets go of its other sizes.
  std::uint8_t* Row(int Y);
  const std::uint8_t* Row(int Y) const {
    if (FUnread) FindRows();
    return FTopRow + Y * FRowStep;
  }
  TColor Pixel(int X, int Y) const {
    const std::uint8_t* P = Row(Y) + X * 3;
    return RGB(P[2], P[1], P[0]);
  }

 private:
  void Load(TBytes Data, bool Borrow);
  void FindRows() const;
  void TakeCopy();
  void ForgetOtherSizes();
  // What resamples to other sizes: the double-size picture where there is one, else itself.
  const TBitmap& ResampleSource() const;
  // What has the pixels of Width x Height as they are: itself, its double-size picture or the
  // size it keeps; null where that size is still to be resampled.
  const TBitmap* Ready(int Width, int Height) const;
  // Rows Top..Bottom-1 resampled to Width x Height from ResampleSource, read through from its
  // resource where it is still there; nothing is kept.
  void ResampledRows(int Width, int Height, int Top, int Bottom, TRowSink& Sink) const;

  int FWidth = 0;
  int FHeight = 0;
  // The rows are found on first use where the picture was loaded from a resource.
  mutable const std::uint8_t* FTopRow = nullptr;  // the first pixel of the top row
  mutable std::ptrdiff_t FRowStep = 0;  // from one row to the next one down; < 0 bottom-up
  std::vector<std::uint8_t> FOwned;     // the rows, when the picture has them as its own
  mutable const TResourceSource* FUnread = nullptr;  // where the rows are until found
  std::string FUnreadName;
  mutable const TResourceSource* FDoubleResources = nullptr;  // null once looked for
  std::string FDoubleName;
  // Read or made on demand, and shared by copies: neither changes once made.
  mutable std::shared_ptr<const TBitmap> FDoubleSize;
  mutable std::shared_ptr<const TBitmap> FResampled;
  // The size it was last drawn at (DeviceRows): drawn at it again, it keeps that size.
  mutable int FDrawnWidth = 0;
  mutable int FDrawnHeight = 0;
};

// Source resampled to Width x Height: each target pixel the average of the source area it
// covers where the picture shrinks, a linear blend of its nearest source pixels where it grows.
TBitmap Resample(const TBitmap& Source, int Width, int Height);

// The same resampling a target row at a time, with no memory but a row or two of the source's.
class TResampler {
 public:
  TResampler(int SourceWidth, int SourceHeight, int Width, int Height);
  ~TResampler();
  // The source rows that target row Y takes from: Taps() of them, from First(Y) on. First never
  // goes down as Y goes up.
  int Taps() const;
  int First(int Y) const;
  // Target row Y, Width triples of blue, green, red, to Out, from Rows[K], source row First(Y)
  // + K; or from Source's rows.
  void Row(int Y, const std::uint8_t* const* Rows, std::uint8_t* Out);
  void Row(int Y, const TBitmap& Source, std::uint8_t* Out);

 private:
  using TRowMaker = void (*)(const std::uint8_t* const*, int, const TResampleAxis&,
                             const TResampleAxis&, int, std::uint32_t*, std::uint16_t*,
                             std::uint16_t*, std::uint8_t*);
  int FSourceWidth;
  std::unique_ptr<const TResampleAxis> FAcross, FDown;
  std::vector<std::uint32_t> FSums;
  std::vector<std::uint16_t> FColumn;
  std::vector<std::uint16_t> FGathered;
  std::vector<const std::uint8_t*> FRows;
  TRowMaker FMake;
};

// The window's icon: each size its file holds, smallest first, decoded only when a window system
// asks for it (DecodeIconRows, DecodeIconImage). Copies share the file's bytes.
class TIcon {
 public:
  bool Empty() const { return FImages.empty(); }
  const std::vector<TIconEntry>& Images() const { return FImages; }
  // The image of Size x Size pixels, or none.
  const TIconEntry* Find(int Size) const;
  // Reads an icon file's directory (see ReadIconDirectory) and keeps a copy of its bytes; a file
  // it cannot read raises EInvalidGraphic and leaves the icon as it was.
  void LoadFromBytes(TBytes Data);
  // The same for data that lasts as long as the program: the icon keeps no copy.
  void LoadFromLastingBytes(TBytes Data);

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> FOwned;  // the file, unless it lasts
  std::vector<TIconEntry> FImages;                          // within the file's bytes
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
// Origin is in units, Clip in the framebuffer's device pixels.
struct TSurface {
  TFramebuffer* Frame = nullptr;
  TPoint Origin;
  TRect Clip;
  TScale Scale;
};

// Draws into a framebuffer through an origin and a clip rectangle, in units that the surface's
// scale maps to device pixels. A subclass says where the surface is and is told which
// rectangle each drawing changed.
class TCanvas {
 public:
  virtual ~TCanvas() = default;

  TPen Pen;
  TBrush Brush;

  // As the Windows API draws it: the pen outlines X1..X2-1 by Y1..Y2-1 one unit wide, the
  // brush fills the inside.
  void Rectangle(int X1, int Y1, int X2, int Y2);
  // Draws the picture over the units it covers with its top-left corner at (X, Y), at the
  // device size of those units (see TBitmap::ForDevice); an empty one draws nothing.
  void Draw(int X, int Y, const TBitmap& Picture);
  // Where the units of Rect are in device pixels, and the scale that maps them.
  TRect DeviceRect(const TRect& Rect);
  TScale Scale();
  // Draws a picture made at device size as it is, its top-left corner at the device place of
  // (X, Y).
  void DrawDevicePicture(int X, int Y, const TBitmap& Picture);

 protected:
  virtual TSurface AcquireSurface() = 0;
  virtual TColor ColorToRGB(TColor Color) = 0;
  // A drawing changed this rectangle of the framebuffer.
  virtual void Changed(const TRect& FrameRect) = 0;

 private:
  // Draws Picture at the device size and place of Placed.
  void DrawAt(const TSurface& Surface, const TRect& Placed, const TBitmap& Picture);
};

}  // namespace vcl
