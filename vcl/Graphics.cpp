#include "vcl/Graphics.h"

#include <cstring>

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
  FPixels = Source->FPixels;
}

void TBitmap::SetSize(int Width, int Height) {
  if (Width <= 0 || Height <= 0) Width = Height = 0;
  FWidth = Width;
  FHeight = Height;
  FPixels.assign(static_cast<size_t>(Width) * Height * 3, 0);
}

void TBitmap::LoadFromBytes(TBytes Data) {
  TDecodedBmp Decoded = DecodeBmp(Data);
  FWidth = Decoded.Width;
  FHeight = Decoded.Height;
  FPixels = std::move(Decoded.Pixels);
}

void TIcon::LoadFromBytes(TBytes Data) {
  TDecodedIcon Decoded = DecodeIcon(Data);
  FWidth = Decoded.Width;
  FHeight = Decoded.Height;
  FPixels = std::move(Decoded.Argb);
}

void FillFrame(TFramebuffer& Frame, const TRect& Rect, TColor Rgb) {
  const TRect Area = Rect.Intersect(Frame.Bounds());
  const std::uint8_t Bgr[3] = {GetBValue(Rgb), GetGValue(Rgb), GetRValue(Rgb)};
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    std::uint8_t* P = Frame.At(Area.Left, Y);
    for (int X = Area.Left; X < Area.Right; ++X, P += 3) std::memcpy(P, Bgr, 3);
  }
}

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
  const size_t RowBytes = static_cast<size_t>(Area.Width()) * 3;
  for (int Row = Area.Top; Row < Area.Bottom; ++Row) {
    const std::uint8_t* Source = Picture.Row(Row - Placed.Top) + (Area.Left - Placed.Left) * 3;
    std::memcpy(S.Frame->At(Area.Left, Row), Source, RowBytes);
  }
  Changed(Area);
}

}  // namespace vcl
