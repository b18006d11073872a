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

// The chunks that matter: the header's size and channels, and the pixels' zlib stream, which
// the IDAT chunks hold in pieces.
struct TPngChunks {
  int Width = 0;
  int Height = 0;
  int Channels = 0;
  std::vector<TBytes> Pixels;
};

TPngChunks ReadChunks(TBytes D, int MaxSide) {
  if (!IsPng(D)) Invalid("not a PNG file");
  // The chunks: length, type, data, CRC. The header comes first.
  std::size_t At = 8;
  TPngChunks Out;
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
      Out.Width = static_cast<int>(W);
      Out.Height = static_cast<int>(H);
      Out.Channels = Colour == 6 ? 4 : 3;
    } else if (std::memcmp(Type.data(), "IDAT", 4) == 0) {
      Out.Pixels.push_back(Data);
    } else if (std::memcmp(Type.data(), "IEND", 4) == 0) {
      End = true;
    }
  }
  return Out;
}

// Inflates a zlib stream kept in pieces, as much at a time as asked for.
class TInflater {
 public:
  explicit TInflater(const std::vector<TBytes>& Pieces) : Pieces(Pieces) {
    if (inflateInit(&Stream) != Z_OK) Invalid("cannot inflate");
  }
  ~TInflater() { inflateEnd(&Stream); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Exactly Size bytes, or EInvalidGraphic.
  void Read(std::uint8_t* Out, std::size_t Size) {
    Stream.next_out = Out;
    Stream.avail_out = static_cast<uInt>(Size);
    while (Stream.avail_out > 0) {
      if (Ended) Invalid("too few pixels");
      Step();
    }
  }

  // The stream must end where the pixels do.
  void Finish() {
    std::uint8_t Extra = 0;
    while (!Ended) {
      Stream.next_out = &Extra;
      Stream.avail_out = 1;
      Step();
      if (Stream.avail_out == 0) Invalid("pixel data is damaged");
    }
  }

 private:
  void Step() {
    if (Stream.avail_in == 0 && Next < Pieces.size()) {
      Stream.next_in = const_cast<std::uint8_t*>(Pieces[Next].data());
      Stream.avail_in = static_cast<uInt>(Pieces[Next].size());
      ++Next;
    }
    const int Result = inflate(&Stream, Z_NO_FLUSH);
    if (Result == Z_STREAM_END)
      Ended = true;
    else if (Result != Z_OK && !(Result == Z_BUF_ERROR && Next < Pieces.size()))
      Invalid("pixel data is damaged");  // (a used-up piece is followed by the next)
  }

  const std::vector<TBytes>& Pieces;
  std::size_t Next = 0;
  z_stream Stream{};
  bool Ended = false;
};

}  // namespace

bool IsPng(TBytes D) { return D.size() >= 8 && std::memcmp(D.data(), kSignature, 8) == 0; }

TPngSize PngSize(TBytes D, int MaxSide) {
  const TPngChunks Chunks = ReadChunks(D, MaxSide);
  return {Chunks.Width, Chunks.Height};
}

void DecodePngRows(TBytes D, int MaxSide, const TIconRowSink& Sink) {
  const TPngChunks Chunks = ReadChunks(D, MaxSide);
  const int Width = Chunks.Width, Channels = Chunks.Channels;
  // Each row: its filter type, then the pixels' bytes as differences from their predictions.
  const std::size_t RowBytes = static_cast<std::size_t>(Width) * Channels;
  std::vector<std::uint8_t> In(RowBytes + 1), Previous(RowBytes), Row(RowBytes);
  std::vector<std::uint32_t> Pixels(Width);
  TInflater Inflater(Chunks.Pixels);
  for (int Y = 0; Y < Chunks.Height; ++Y) {
    Inflater.Read(In.data(), In.size());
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
      Pixels[X] = (Alpha << 24) | (P[0] << 16) | (P[1] << 8) | P[2];
    }
    Sink(Pixels.data());
    std::swap(Row, Previous);
  }
  Inflater.Finish();
}

TIconImage DecodePng(TBytes D, int MaxSide) {
  const TPngSize Size = PngSize(D, MaxSide);
  return CollectRows(Size.Width, Size.Height,
                     [&](const TIconRowSink& Sink) { DecodePngRows(D, MaxSide, Sink); });
}

}  // namespace vcl
