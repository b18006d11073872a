#include "vcl/Graphics.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "vcl/Bmp.h"
#include "vcl/Framebuffer.h"

namespace vcl {

void TBitmap::Assign(const TBitmap* Source) {
  if (Source == this) return;
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  FWidth = Source->FWidth;
  FHeight = Source->FHeight;
  FRowStep = Source->FRowStep;
  FOwned = Source->FOwned;
  if (FOwned.empty()) {
    FTopRow = Source->FTopRow;
  } else {
    // The same row of this copy as the source's top row is of its own.
    FTopRow = FOwned.data() + (Source->FTopRow - Source->FOwned.data());
  }
}

void TBitmap::SetSize(int Width, int Height) {
  if (Width <= 0 || Height <= 0) Width = Height = 0;
  FWidth = Width;
  FHeight = Height;
  FRowStep = static_cast<std::ptrdiff_t>(Width) * 3;
  FOwned.assign(static_cast<size_t>(Width) * Height * 3, 0);
  FTopRow = FOwned.data();
}

void TBitmap::LoadFromBytes(TBytes Data) { Load(Data, false); }

void TBitmap::LoadFromLastingBytes(TBytes Data) { Load(Data, true); }

void TBitmap::Load(TBytes Data, bool Borrow) {
  const TBmpLayout L = ParseBmp(Data);
  const std::size_t Size = L.Stride * L.Height;
  const std::uint8_t* Rows = Data.data() + L.Offset;
  if (Borrow) {
    FOwned.clear();
    FOwned.shrink_to_fit();
  } else {
    FOwned.assign(Rows, Rows + Size);
    Rows = FOwned.data();
  }
  FWidth = L.Width;
  FHeight = L.Height;
  const auto Stride = static_cast<std::ptrdiff_t>(L.Stride);
  FTopRow = L.TopDown ? Rows : Rows + (L.Height - 1) * Stride;
  FRowStep = L.TopDown ? Stride : -Stride;
}

std::uint8_t* TBitmap::Row(int Y) {
  if (FOwned.empty() && FTopRow) TakeCopy();
  return const_cast<std::uint8_t*>(FTopRow) + Y * FRowStep;  // in FOwned now
}

// Rows top-down, unpadded, in memory of its own.
void TBitmap::TakeCopy() {
  std::vector<std::uint8_t> Rows(static_cast<size_t>(FWidth) * FHeight * 3);
  for (int Y = 0; Y < FHeight; ++Y)
    std::memcpy(Rows.data() + static_cast<size_t>(Y) * FWidth * 3, std::as_const(*this).Row(Y),
                static_cast<size_t>(FWidth) * 3);
  FOwned = std::move(Rows);
  FTopRow = FOwned.data();
  FRowStep = static_cast<std::ptrdiff_t>(FWidth) * 3;
}

void TIcon::LoadFromBytes(TBytes Data) {
  TDecodedIcon Decoded = DecodeIcon(Data);
  FWidth = Decoded.Width;
  FHeight = Decoded.Height;
  FPixels = std::move(Decoded.Argb);
}

void FillFrame(TFramebuffer& Frame, const TRect& Rect, TColor Rgb) {
  const TRect Area = Rect.Intersect(Frame.Bounds());
  if (Area.IsEmpty()) return;
  // The first row pixel by pixel, the others copied from it (memcpy is the fastest loop there is).
  std::uint8_t* First = Frame.At(Area.Left, Area.Top);
  for (int X = 0; X < Area.Width(); ++X) {
    std::uint8_t* P = First + X * TFramebuffer::PixelBytes;
    P[0] = GetBValue(Rgb);
    P[1] = GetGValue(Rgb);
    P[2] = GetRValue(Rgb);
    P[3] = 0;
  }
  const size_t RowBytes = static_cast<size_t>(Area.Width()) * TFramebuffer::PixelBytes;
  for (int Y = Area.Top + 1; Y < Area.Bottom; ++Y)
    std::memcpy(Frame.At(Area.Left, Y), First, RowBytes);
}

namespace {

std::uint32_t Word(const std::uint8_t* P) {
  std::uint32_t W;
  std::memcpy(&W, P, 4);
  return W;
}
void PutWord(std::uint8_t* P, std::uint32_t W) { std::memcpy(P, &W, 4); }

// Count pixels of three bytes (blue, green, red) to the frame's four, the fourth zero. The hot
// loop of drawing: where words are little-endian, four pixels are taken as three words at once.
void WidenRow(const std::uint8_t* Source, std::uint8_t* Target, int Count) {
  int X = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; X + 4 <= Count; X += 4, Source += 12, Target += 16) {
      // Bytes b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3, lowest first. One word at a time: a
      // copy of arrays becomes a slow string move where the build optimises for size.
      const std::uint32_t A = Word(Source), B = Word(Source + 4), C = Word(Source + 8);
      PutWord(Target, A & 0xFFFFFF);
      PutWord(Target + 4, (A >> 24) | ((B & 0xFFFF) << 8));
      PutWord(Target + 8, (B >> 16) | ((C & 0xFF) << 16));
      PutWord(Target + 12, C >> 8);
    }
  }
  for (; X < Count; ++X, Source += 3, Target += 4) {
    Target[0] = Source[0];
    Target[1] = Source[1];
    Target[2] = Source[2];
    Target[3] = 0;
  }
}

}  // namespace

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  const TSurface S = AcquireSurface();
  const TRect Outer = TRect{X1, Y1, X2, Y2}.Offset(S.Origin.X, S.Origin.Y);
  const TRect Area = Outer.Intersect(S.Clip);
  if (Area.IsEmpty()) return;
  FillFrame(*S.Frame, Area, ColorToRGB(Brush.Color));
  const TRect Edges[] = {
      {Outer.Left, Outer.Top, Outer.Right, Outer.Top + 1},        // top
      {Outer.Left, Outer.Bottom - 1, Outer.Right, Outer.Bottom},  // bottom
      {Outer.Left, Outer.Top, Outer.Left + 1, Outer.Bottom},      // left
      {Outer.Right - 1, Outer.Top, Outer.Right, Outer.Bottom},    // right
  };
  for (const TRect& Edge : Edges) {
    const TRect Visible = Edge.Intersect(S.Clip);
    if (!Visible.IsEmpty()) FillFrame(*S.Frame, Visible, ColorToRGB(Pen.Color));
  }
  Changed(Area);
}

void TCanvas::Draw(int X, int Y, const TBitmap& Picture) {
  if (Picture.Empty()) return;
  const TSurface S = AcquireSurface();
  const TRect Placed =
      TRect{X, Y, X + Picture.Width(), Y + Picture.Height()}.Offset(S.Origin.X, S.Origin.Y);
  const TRect Area = Placed.Intersect(S.Clip);
  if (Area.IsEmpty()) return;
  for (int Row = Area.Top; Row < Area.Bottom; ++Row)
    WidenRow(Picture.Row(Row - Placed.Top) + (Area.Left - Placed.Left) * 3,
             S.Frame->At(Area.Left, Row), Area.Width());
  Changed(Area);
}

}  // namespace vcl
