#include "vcl/Png.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vcl/Types.h"

namespace vcl {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Invalid(const std::string& Why) {
  throw EInvalidGraphic("PNG image is not valid: " + Why);
}

std::uint32_t U32(TBytes D, std::size_t At) {
  return (static_cast<std::uint32_t>(D[At]) << 24) | (D[At + 1] << 16) | (D[At + 2] << 8) |
         D[At + 3];
}

// The predictor of filter type 4: whichever neighbour is nearest to left + up - up-left.
std::uint8_t Paeth(int Left, int Up, int UpLeft) {
  const int P = Left + Up - UpLeft;
  const int ToLeft = std::abs(P - Left), ToUp = std::abs(P - Up), ToUpLeft = std::abs(P - UpLeft);
  if (ToLeft <= ToUp && ToLeft <= ToUpLeft) return static_cast<std::uint8_t>(Left);
  return static_cast<std::uint8_t>(ToUp <= ToUpLeft ? Up : UpLeft);
}

// Inflates the zlib stream to exactly Size bytes.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& Compressed, std::size_t Size) {
  std::vector<std::uint8_t> Out(Size);
  z_stream Stream{};
  if (inflateInit(&Stream) != Z_OK) Invalid("cannot inflate");
  Stream.next_in = const_cast<std::uint8_t*>(Compressed.data());
  Stream.avail_in = static_cast<uInt>(Compressed.size());
  Stream.next_out = Out.data();
  Stream.avail_out = static_cast<uInt>(Out.size());
  const int Result = inflate(&Stream, Z_FINISH);
  const bool Whole = Result == Z_STREAM_END && Stream.total_out == Size;
  inflateEnd(&Stream);
  if (!Whole) Invalid(Result == Z_STREAM_END ? "too few pixels" : "pixel data is damaged");
  return Out;
}

}  // namespace

bool IsPng(TBytes D) { return D.size() >= 8 && std::memcmp(D.data(), kSignature, 8) == 0; }

TIconImage DecodePng(TBytes D, int MaxSide) {
  if (!IsPng(D)) Invalid("not a PNG file");
  // The chunks: length, type, data, CRC. The header comes first; the pixels are the IDAT
  // chunks' data joined.
  std::size_t At = 8;
  int Width = 0, Height = 0, Channels = 0;
  std::vector<std::uint8_t> Compressed;
  for (bool End = false; !End;) {
    if (D.size() - At < 12) Invalid("truncated");
    const std::uint32_t Length = U32(D, At);
    const TBytes Type = D.subspan(At + 4, 4);
    if (Length > D.size() - At - 12) Invalid("truncated");
    const TBytes Data = D.subspan(At + 8, Length);
    const bool First = At == 8;
    At += 12 + Length;
    if (First != (std::memcmp(Type.data(), "IHDR", 4) == 0)) Invalid("no header first");
    if (First) {
      if (Length != 13) Invalid("bad header");
      const std::uint32_t W = U32(Data, 0), H = U32(Data, 4);
      const int Depth = Data[8], Colour = Data[9];
      if (W == 0 || H == 0 || W > static_cast<std::uint32_t>(MaxSide) ||
          H > static_cast<std::uint32_t>(MaxSide))
        Invalid("size " + std::to_string(W) + " x " + std::to_string(H) + " is out of range");
      if (Depth != 8 || (Colour != 2 && Colour != 6))
        Invalid("only 8-bit RGB or RGBA images are supported");
      if (Data[10] != 0 || Data[11] != 0) Invalid("unknown compression or filter method");
      if (Data[12] != 0) Invalid("interlaced images are not supported");
      Width = static_cast<int>(W);
      Height = static_cast<int>(H);
      Channels = Colour == 6 ? 4 : 3;
    } else if (std::memcmp(Type.data(), "IDAT", 4) == 0) {
      Compressed.insert(Compressed.end(), Data.begin(), Data.end());
    } else if (std::memcmp(Type.data(), "IEND", 4) == 0) {
      End = true;
    }
  }

  // Each row: its filter type, then the pixels' bytes as differences from their predictions.
  const std::size_t RowBytes = static_cast<std::size_t>(Width) * Channels;
  std::vector<std::uint8_t> Rows = Inflate(Compressed, (RowBytes + 1) * Height);
  TIconImage Out{Width, Height,
                 std::vector<std::uint32_t>(static_cast<std::size_t>(Width) * Height)};
  std::vector<std::uint8_t> Previous(RowBytes), Row(RowBytes);
  for (int Y = 0; Y < Height; ++Y) {
    const std::uint8_t* In = Rows.data() + Y * (RowBytes + 1);
    const int Filter = In[0];
    if (Filter > 4) Invalid("unknown row filter " + std::to_string(Filter));
    for (std::size_t I = 0; I < RowBytes; ++I) {
      const int Left = I >= static_cast<std::size_t>(Channels) ? Row[I - Channels] : 0;
      const int Up = Previous[I];
      const int UpLeft = I >= static_cast<std::size_t>(Channels) ? Previous[I - Channels] : 0;
      const int Predicted = Filter == 1   ? Left
                            : Filter == 2 ? Up
                            : Filter == 3 ? (Left + Up) / 2
                            : Filter == 4 ? Paeth(Left, Up, UpLeft)
                                          : 0;
      Row[I] = static_cast<std::uint8_t>(In[1 + I] + Predicted);
    }
    for (int X = 0; X < Width; ++X) {
      const std::uint8_t* P = Row.data() + X * Channels;
      const std::uint32_t Alpha = Channels == 4 ? P[3] : 0xFF;
      Out.Argb[static_cast<std::size_t>(Y) * Width + X] =
          (Alpha << 24) | (P[0] << 16) | (P[1] << 8) | P[2];
    }
    std::swap(Row, Previous);
  }
  return Out;
}

}  // namespace vcl
