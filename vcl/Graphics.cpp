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
  FDoubleResources = Source->FDoubleResources;
  FDoubleName = Source->FDoubleName;
  FDoubleSize = Source->FDoubleSize;
  FResampled = Source->FResampled;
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
  ForgetOtherSizes();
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
  ForgetOtherSizes();
}

void TBitmap::ForgetOtherSizes() {
  FDoubleResources = nullptr;
  FDoubleName.clear();
  FDoubleSize.reset();
  FResampled.reset();
}

void TBitmap::SetDoubleSizeSource(const TResourceSource* Resources, std::string Name) {
  FDoubleResources = Resources;
  FDoubleName = std::move(Name);
  FDoubleSize.reset();
  FResampled.reset();
}

const TBitmap& TBitmap::ForDevice(int Width, int Height) const {
  if ((Width == FWidth && Height == FHeight) || Empty()) return *this;
  if (!FDoubleSize && FDoubleResources) {
    const TBytes Data = FDoubleResources->Find(FDoubleName);
    if (Data.data()) {
      auto Double = std::make_shared<TBitmap>();
      if (FDoubleResources->Lasting())
        Double->LoadFromLastingBytes(Data);
      else
        Double->LoadFromBytes(Data);
      FDoubleSize = std::move(Double);
    }
    FDoubleResources = nullptr;  // looked for once, found or not
  }
  const TBitmap& Best = FDoubleSize ? *FDoubleSize : *this;
  if (Width == Best.FWidth && Height == Best.FHeight) return Best;
  if (!FResampled || FResampled->FWidth != Width || FResampled->FHeight != Height)
    FResampled = std::make_shared<TBitmap>(Resample(Best, Width, Height));
  return *FResampled;
}

namespace {

// One target pixel's share of the source along one axis: the first source pixel and the
// weight of each from there on.
struct TTaps {
  int First = 0;
  std::vector<float> Weights;
};

// Area-averaging where Target < Source (each target pixel is the mean of the source span it
// covers), linear interpolation between pixel centres where it grows.
std::vector<TTaps> AxisTaps(int Source, int Target) {
  std::vector<TTaps> Taps(static_cast<size_t>(Target));
  const double Ratio = static_cast<double>(Source) / Target;
  for (int I = 0; I < Target; ++I) {
    TTaps& T = Taps[static_cast<size_t>(I)];
    if (Ratio >= 1) {
      const double Start = I * Ratio, End = (I + 1) * Ratio;
      T.First = static_cast<int>(Start);
      for (int J = T.First; J < Source && J < End; ++J)
        T.Weights.push_back(static_cast<float>(
            (std::min<double>(J + 1, End) - std::max<double>(J, Start)) / Ratio));
    } else {
      const double Centre = std::clamp((I + 0.5) * Ratio - 0.5, 0.0, Source - 1.0);
      T.First = std::min(static_cast<int>(Centre), Source - 1);
      const auto Fraction = static_cast<float>(Centre - T.First);
      T.Weights = {1 - Fraction};
      if (T.First + 1 < Source) T.Weights.push_back(Fraction);
    }
  }
  return Taps;
}

}  // namespace

TBitmap Resample(const TBitmap& Source, int Width, int Height) {
  TBitmap Result;
  Result.SetSize(Width, Height);
  if (Source.Empty() || Result.Empty()) return Result;
  const std::vector<TTaps> Across = AxisTaps(Source.Width(), Width);
  const std::vector<TTaps> Down = AxisTaps(Source.Height(), Height);
  // Rows across first, into floats, then down.
  std::vector<float> Wide(static_cast<size_t>(Width) * Source.Height() * 3);
  for (int Y = 0; Y < Source.Height(); ++Y) {
    const std::uint8_t* In = Source.Row(Y);
    float* Out = Wide.data() + static_cast<size_t>(Y) * Width * 3;
    for (int X = 0; X < Width; ++X) {
      const TTaps& T = Across[static_cast<size_t>(X)];
      for (size_t K = 0; K < T.Weights.size(); ++K)
        for (int C = 0; C < 3; ++C)
          Out[X * 3 + C] += T.Weights[K] * In[(T.First + static_cast<int>(K)) * 3 + C];
    }
  }
  for (int Y = 0; Y < Height; ++Y) {
    const TTaps& T = Down[static_cast<size_t>(Y)];
    std::uint8_t* Out = Result.Row(Y);
    for (int X = 0; X < Width * 3; ++X) {
      float Sum = 0;
      for (size_t K = 0; K < T.Weights.size(); ++K)
        Sum += T.Weights[K] * Wide[(static_cast<size_t>(T.First) + K) * Width * 3 + X];
      Out[X] = static_cast<std::uint8_t>(std::clamp(Sum + 0.5f, 0.0f, 255.0f));
    }
  }
  return Result;
}

std::uint8_t* TBitmap::Row(int Y) {
  ForgetOtherSizes();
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
  auto Owned = std::make_shared<const std::vector<std::uint8_t>>(Data.begin(), Data.end());
  FImages = ReadIconDirectory(*Owned);
  FOwned = std::move(Owned);
}

void TIcon::LoadFromLastingBytes(TBytes Data) {
  FImages = ReadIconDirectory(Data);
  FOwned.reset();
}

const TIconEntry* TIcon::Find(int Size) const {
  for (const TIconEntry& Image : FImages)
    if (Image.Width == Size && Image.Height == Size) return &Image;
  return nullptr;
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
  const TRect Outer = S.Scale.ToDevice(TRect{X1, Y1, X2, Y2}.Offset(S.Origin.X, S.Origin.Y));
  const TRect Area = Outer.Intersect(S.Clip);
  if (Area.IsEmpty()) return;
  FillFrame(*S.Frame, Area, ColorToRGB(Brush.Color));
  const int PenWidth = std::max(1, S.Scale.ToDevice(1));
  const TRect Edges[] = {
      {Outer.Left, Outer.Top, Outer.Right, Outer.Top + PenWidth},        // top
      {Outer.Left, Outer.Bottom - PenWidth, Outer.Right, Outer.Bottom},  // bottom
      {Outer.Left, Outer.Top, Outer.Left + PenWidth, Outer.Bottom},      // left
      {Outer.Right - PenWidth, Outer.Top, Outer.Right, Outer.Bottom},    // right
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
  const TRect Placed = S.Scale.ToDevice(
      TRect{X, Y, X + Picture.Width(), Y + Picture.Height()}.Offset(S.Origin.X, S.Origin.Y));
  DrawAt(S, {Placed.Left, Placed.Top}, Picture.ForDevice(Placed.Width(), Placed.Height()));
}

TRect TCanvas::DeviceRect(const TRect& Rect) {
  const TSurface S = AcquireSurface();
  return S.Scale.ToDevice(Rect.Offset(S.Origin.X, S.Origin.Y));
}

TScale TCanvas::Scale() { return AcquireSurface().Scale; }

void TCanvas::DrawDevicePicture(int X, int Y, const TBitmap& Picture) {
  if (Picture.Empty()) return;
  const TSurface S = AcquireSurface();
  DrawAt(S, {S.Scale.ToDevice(X + S.Origin.X), S.Scale.ToDevice(Y + S.Origin.Y)}, Picture);
}

void TCanvas::DrawAt(const TSurface& S, TPoint At, const TBitmap& Picture) {
  const TRect Placed{At.X, At.Y, At.X + Picture.Width(), At.Y + Picture.Height()};
  const TRect Area = Placed.Intersect(S.Clip);
  if (Area.IsEmpty()) return;
  for (int Row = Area.Top; Row < Area.Bottom; ++Row)
    WidenRow(Picture.Row(Row - Placed.Top) + (Area.Left - Placed.Left) * 3,
             S.Frame->At(Area.Left, Row), Area.Width());
  Changed(Area);
}

}  // namespace vcl
