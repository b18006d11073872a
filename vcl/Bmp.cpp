#include "vcl/Bmp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "vcl/Types.h"

namespace vcl {
namespace {

constexpr int kMaxSide = 16384;

std::uint32_t U16(TBytes D, std::size_t At) { return D[At] | (D[At + 1] << 8); }
std::uint32_t U32(TBytes D, std::size_t At) {
  return D[At] | (D[At + 1] << 8) | (D[At + 2] << 16) |
         (static_cast<std::uint32_t>(D[At + 3]) << 24);
}
std::int32_t S32(TBytes D, std::size_t At) { return static_cast<std::int32_t>(U32(D, At)); }

[[noreturn]] void Invalid(const std::string& Why) {
  throw EInvalidGraphic("Bitmap image is not valid: " + Why);
}

std::size_t RowBytes(int Width, int Bits) {
  return ((static_cast<std::size_t>(Width) * Bits + 31) / 32) * 4;
}

void Put16(std::vector<std::uint8_t>& O, std::uint32_t V) {
  O.push_back(V & 0xFF);
  O.push_back((V >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& O, std::uint32_t V) {
  Put16(O, V & 0xFFFF);
  Put16(O, V >> 16);
}

}  // namespace

TBmpLayout ParseBmp(TBytes D) { return ParseBmpHeader(D, D.size()); }

TBmpLayout ParseBmpHeader(TBytes D, std::size_t FileSize) {
  if (D.size() < 14 + 40) Invalid("too short for a BMP header");
  if (D[0] != 'B' || D[1] != 'M') Invalid("not a BMP file");
  const std::uint32_t Offset = U32(D, 10);
  const std::uint32_t HeaderSize = U32(D, 14);
  if (HeaderSize < 40 || 14 + static_cast<std::size_t>(HeaderSize) > D.size())
    Invalid("unsupported header of " + std::to_string(HeaderSize) + " bytes");
  const std::int32_t Width = S32(D, 18);
  const std::int32_t RawHeight = S32(D, 22);
  const std::uint32_t Bits = U16(D, 28);
  const std::uint32_t Compression = U32(D, 30);
  if (U16(D, 26) != 1) Invalid("planes must be 1");
  if (Bits != 24)
    Invalid(std::to_string(Bits) + " bits per pixel; only 24-bit pictures are supported");
  if (Compression != 0)
    Invalid("compressed (method " + std::to_string(Compression) +
            "); only uncompressed pictures are supported");
  if (Width <= 0 || Width > kMaxSide || RawHeight == 0 || RawHeight < -kMaxSide ||
      RawHeight > kMaxSide)
    Invalid("size " + std::to_string(Width) + " x " + std::to_string(RawHeight) +
            " is out of range");

  const bool TopDown = RawHeight < 0;
  const int Height = TopDown ? -RawHeight : RawHeight;
  const std::size_t Stride = RowBytes(Width, 24);
  // A 24-bit picture has no palette, so its pixels begin after the headers at the earliest.
  const std::size_t HeadersEnd = 14 + static_cast<std::size_t>(HeaderSize);
  if (Offset < HeadersEnd)
    Invalid("pixel data at byte " + std::to_string(Offset) +
            " is inside the headers, which end at byte " + std::to_string(HeadersEnd));
  if (Offset > FileSize || FileSize - Offset < Stride * Height) Invalid("pixel data is truncated");
  return {Width, Height, Offset, Stride, TopDown};
}

std::vector<std::uint8_t> EncodeBmp(int Width, int Height, const std::uint8_t* Pixels, int Stride,
                                    int PixelBytes) {
  const std::size_t Row = RowBytes(Width, 24);
  const std::uint32_t Offset = 14 + 40;
  std::vector<std::uint8_t> O;
  O.reserve(Offset + Row * Height);
  O.push_back('B');
  O.push_back('M');
  Put32(O, static_cast<std::uint32_t>(Offset + Row * Height));
  Put32(O, 0);
  Put32(O, Offset);
  Put32(O, 40);
  Put32(O, static_cast<std::uint32_t>(Width));
  Put32(O, static_cast<std::uint32_t>(Height));
  Put16(O, 1);
  Put16(O, 24);
  Put32(O, 0);
  Put32(O, static_cast<std::uint32_t>(Row * Height));
  Put32(O, 2834);
  Put32(O, 2834);
  Put32(O, 0);
  Put32(O, 0);
  for (int Y = Height - 1; Y >= 0; --Y) {
    const std::uint8_t* Source = Pixels + static_cast<std::size_t>(Y) * Stride;
    for (int X = 0; X < Width; ++X, Source += PixelBytes) O.insert(O.end(), Source, Source + 3);
    O.resize(O.size() + Row - static_cast<std::size_t>(Width) * 3, 0);
  }
  return O;
}

namespace {

[[noreturn]] void BadIcon(const std::string& Why) {
  throw EInvalidGraphic("Icon image is not valid: " + Why);
}

// Where an icon's DIB image keeps its parts: its header (of twice the height: the colour rows
// over the mask), the palette, the colour rows and the transparency mask, bottom row first.
struct TIconDib {
  int Width = 0;
  int Height = 0;
  std::uint32_t Bits = 0;
  std::uint32_t Colours = 0;  // in the palette
  std::size_t Palette = 0;
  std::size_t Pixels = 0;
  std::size_t ColourRow = 0;
  std::size_t Mask = 0;
  std::size_t MaskRow = 0;
};

TIconDib ParseIconDib(TBytes Image) {
  if (Image.size() < 40) BadIcon("image data is truncated");
  TIconDib Dib;
  Dib.Width = S32(Image, 4);
  Dib.Height = S32(Image, 8) / 2;  // the colour bitmap over the mask
  Dib.Bits = U16(Image, 14);
  if (Dib.Width <= 0 || Dib.Width > kMaxIconSide || Dib.Height <= 0 || Dib.Height > kMaxIconSide)
    BadIcon("size is out of range");
  if (Dib.Bits != 4 && Dib.Bits != 8 && Dib.Bits != 24 && Dib.Bits != 32)
    BadIcon(std::to_string(Dib.Bits) + " bits per pixel is not supported");
  if (U32(Image, 16) != 0) BadIcon("compressed images are not supported");

  Dib.Colours = Dib.Bits <= 8 ? U32(Image, 32) : 0;
  if (Dib.Bits <= 8 && (Dib.Colours == 0 || Dib.Colours > (1u << Dib.Bits)))
    Dib.Colours = 1u << Dib.Bits;
  Dib.Palette = U32(Image, 0);  // right after the header
  Dib.ColourRow = RowBytes(Dib.Width, static_cast<int>(Dib.Bits));
  Dib.MaskRow = RowBytes(Dib.Width, 1);
  Dib.Pixels = Dib.Palette + Dib.Colours * 4;
  Dib.Mask = Dib.Pixels + Dib.ColourRow * Dib.Height;
  if (Dib.Mask + Dib.MaskRow * Dib.Height > Image.size()) BadIcon("image data is truncated");
  return Dib;
}

void DecodeIconDibRows(TBytes Image, const TIconRowSink& Sink) {
  const TIconDib Dib = ParseIconDib(Image);
  std::vector<std::uint32_t> Pixels(Dib.Width);
  for (int Y = 0; Y < Dib.Height; ++Y) {
    const std::size_t Row = Dib.Pixels + (Dib.Height - 1 - Y) * Dib.ColourRow;
    const std::size_t MaskAt = Dib.Mask + (Dib.Height - 1 - Y) * Dib.MaskRow;
    for (int X = 0; X < Dib.Width; ++X) {
      std::uint32_t Argb = 0;
      if (Dib.Bits <= 8) {
        std::uint32_t Index =
            Dib.Bits == 8 ? Image[Row + X] : (Image[Row + X / 2] >> (X % 2 ? 0 : 4)) & 0xF;
        if (Index >= Dib.Colours) Index = 0;
        const std::size_t P = Dib.Palette + Index * 4;
        Argb = 0xFF000000u | (Image[P + 2] << 16) | (Image[P + 1] << 8) | Image[P];
      } else {
        const std::size_t P = Row + X * (Dib.Bits / 8);
        const std::uint32_t Alpha = Dib.Bits == 32 ? Image[P + 3] : 0xFF;
        Argb = (Alpha << 24) | (Image[P + 2] << 16) | (Image[P + 1] << 8) | Image[P];
      }
      const bool Transparent = (Image[MaskAt + X / 8] >> (7 - X % 8)) & 1;
      Pixels[X] = Transparent && Dib.Bits != 32 ? 0 : Argb;
    }
    Sink(Pixels.data());
  }
}

}  // namespace

std::vector<TIconEntry> ReadIconDirectory(TBytes D) {
  if (D.size() < 6 + 16) BadIcon("too short");
  const std::uint32_t Count = U16(D, 4);
  if (U16(D, 0) != 0 || U16(D, 2) != 1 || Count == 0) BadIcon("not an icon file");
  if (D.size() < 6 + 16 * static_cast<std::size_t>(Count)) BadIcon("its directory is truncated");
  // Each size once, at the most colours the file has it in, smallest first. The sizes are the
  // images' own, not the directory's (whose bytes cannot say 256).
  std::vector<TIconEntry> BySize;
  for (std::uint32_t I = 0; I < Count; ++I) {
    const std::size_t Entry = 6 + 16 * static_cast<std::size_t>(I);
    const std::uint32_t Size = U32(D, Entry + 8);
    const std::uint32_t Offset = U32(D, Entry + 12);
    if (Offset > D.size() || D.size() - Offset < Size) BadIcon("image data is truncated");
    TIconEntry Image{0, 0, 32, D.subspan(Offset, Size)};
    if (IsPng(Image.Data)) {
      const TPngSize Png = PngSize(Image.Data, kMaxIconSide);
      Image.Width = Png.Width;
      Image.Height = Png.Height;
    } else {
      const TIconDib Dib = ParseIconDib(Image.Data);
      Image.Width = Dib.Width;
      Image.Height = Dib.Height;
      Image.Bits = static_cast<int>(Dib.Bits);
    }
    auto Same = std::find_if(BySize.begin(), BySize.end(), [&](const TIconEntry& Kept) {
      return Kept.Width == Image.Width && Kept.Height == Image.Height;
    });
    if (Same == BySize.end())
      BySize.push_back(Image);
    else if (Image.Bits > Same->Bits)
      *Same = Image;
  }
  std::sort(BySize.begin(), BySize.end(), [](const TIconEntry& A, const TIconEntry& B) {
    return A.Width * A.Height < B.Width * B.Height;
  });
  return BySize;
}

void DecodeIconRows(const TIconEntry& Image, const TIconRowSink& Sink) {
  if (IsPng(Image.Data))
    DecodePngRows(Image.Data, kMaxIconSide, Sink);
  else
    DecodeIconDibRows(Image.Data, Sink);
}

TIconImage DecodeIconImage(const TIconEntry& Image) {
  return CollectRows(Image.Width, Image.Height,
                     [&Image](const TIconRowSink& Sink) { DecodeIconRows(Image, Sink); });
}

std::vector<TIconImage> DecodeIcons(TBytes D) {
  std::vector<TIconImage> Images;
  for (const TIconEntry& Image : ReadIconDirectory(D)) Images.push_back(DecodeIconImage(Image));
  return Images;
}

}  // namespace vcl
