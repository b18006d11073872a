// Reading icon files: every image, the PNG that holds the large one, and the refusals.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "vcl/Bmp.h"
#include "vcl/Types.h"

using namespace vcl;

namespace {

using TBytesOut = std::vector<std::uint8_t>;

void Put32BE(TBytesOut& O, std::uint32_t V) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) O.push_back(static_cast<std::uint8_t>(V >> Shift));
}

void Chunk(TBytesOut& O, const char* Type, const TBytesOut& Data) {
  Put32BE(O, static_cast<std::uint32_t>(Data.size()));
  TBytesOut Body(Type, Type + 4);
  Body.insert(Body.end(), Data.begin(), Data.end());
  O.insert(O.end(), Body.begin(), Body.end());
  Put32BE(O, static_cast<std::uint32_t>(crc32(0, Body.data(), static_cast<uInt>(Body.size()))));
}

// The pixel (x, y) of the sample pictures, 0xAARRGGBB, each channel different.
std::uint32_t SamplePixel(int X, int Y) {
  return static_cast<std::uint32_t>((255 - 20 * Y) << 24 | (30 * X) << 16 | (7 * X * Y) << 8 |
                                    (200 - 9 * X - 13 * Y));
}

struct TPngOptions {
  int Width = 7, Height = 5;
  int Depth = 8, Colour = 6, Interlace = 0;
  bool Damaged = false;  // the deflated data cut short
  bool WithEnd = true;
  int StoredHeight = 0;  // the rows of pixels stored, where not Height
};

// An RGBA picture of the sample pixels in which row y is filtered by type y % 5, so that each of
// PNG's five filters is undone once.
TBytesOut SamplePng(const TPngOptions& P = {}) {
  const int Channels = P.Colour == 6 ? 4 : 3;
  const std::size_t RowBytes = static_cast<std::size_t>(P.Width) * Channels;
  TBytesOut Raw, Previous(RowBytes);
  for (int Y = 0; Y < (P.StoredHeight ? P.StoredHeight : P.Height); ++Y) {
    TBytesOut Row;
    for (int X = 0; X < P.Width; ++X) {
      const std::uint32_t Argb = SamplePixel(X, Y);
      Row.insert(Row.end(),
                 {static_cast<std::uint8_t>(Argb >> 16), static_cast<std::uint8_t>(Argb >> 8),
                  static_cast<std::uint8_t>(Argb)});
      if (Channels == 4) Row.push_back(static_cast<std::uint8_t>(Argb >> 24));
    }
    const int Filter = Y % 5;
    Raw.push_back(static_cast<std::uint8_t>(Filter));
    for (std::size_t I = 0; I < RowBytes; ++I) {
      const int Left = I >= static_cast<std::size_t>(Channels) ? Row[I - Channels] : 0;
      const int Up = Previous[I];
      const int UpLeft = I >= static_cast<std::size_t>(Channels) ? Previous[I - Channels] : 0;
      const int Guess = Left + Up - UpLeft;
      const int Paeth = std::abs(Guess - Left) <= std::abs(Guess - Up) &&
                                std::abs(Guess - Left) <= std::abs(Guess - UpLeft)
                            ? Left
                        : std::abs(Guess - Up) <= std::abs(Guess - UpLeft) ? Up
                                                                           : UpLeft;
      const int Predicted[] = {0, Left, Up, (Left + Up) / 2, Paeth};
      Raw.push_back(static_cast<std::uint8_t>(Row[I] - Predicted[Filter]));
    }
    Previous = Row;
  }
  uLongf Size = compressBound(static_cast<uLong>(Raw.size()));
  TBytesOut Deflated(Size);
  compress(Deflated.data(), &Size, Raw.data(), static_cast<uLong>(Raw.size()));
  Deflated.resize(P.Damaged ? Size / 2 : Size);

  TBytesOut Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  TBytesOut Header;
  Put32BE(Header, static_cast<std::uint32_t>(P.Width));
  Put32BE(Header, static_cast<std::uint32_t>(P.Height));
  Header.insert(Header.end(),
                {static_cast<std::uint8_t>(P.Depth), static_cast<std::uint8_t>(P.Colour), 0, 0,
                 static_cast<std::uint8_t>(P.Interlace)});
  Chunk(Png, "IHDR", Header);
  Chunk(Png, "tEXt", {'a', 0, 'b'});  // a chunk the reader passes over
  Chunk(Png, "IDAT", TBytesOut(Deflated.begin(), Deflated.begin() + Deflated.size() / 2));
  Chunk(Png, "IDAT", TBytesOut(Deflated.begin() + Deflated.size() / 2, Deflated.end()));
  if (P.WithEnd) Chunk(Png, "IEND", {});
  return Png;
}

// A 2 x 2 DIB image of an icon file, of 4 or 32 bits per pixel, every pixel of one colour.
TBytesOut Dib(int Bits, std::uint32_t Argb) {
  TBytesOut D(40);
  const auto Put = [&](std::size_t At, std::uint32_t V, int Bytes) {
    for (int I = 0; I < Bytes; ++I) D[At + I] = static_cast<std::uint8_t>(V >> (8 * I));
  };
  Put(0, 40, 4);
  Put(4, 2, 4);
  Put(8, 4, 4);
  Put(12, 1, 2);
  Put(14, static_cast<std::uint32_t>(Bits), 2);
  if (Bits == 4) {
    Put(32, 1, 4);  // one colour
    D.insert(D.end(), {static_cast<std::uint8_t>(Argb), static_cast<std::uint8_t>(Argb >> 8),
                       static_cast<std::uint8_t>(Argb >> 16), 0});
    D.insert(D.end(), 8, 0);  // two rows of index 0, each padded to 4 bytes
  } else {
    for (int I = 0; I < 4; ++I)
      for (int Shift = 0; Shift < 32; Shift += 8)
        D.push_back(static_cast<std::uint8_t>(Argb >> Shift));
  }
  D.insert(D.end(), 8, 0);  // the mask: nothing transparent
  return D;
}

TBytesOut IconFile(const std::vector<TBytesOut>& Images) {
  TBytesOut O = {0, 0, 1, 0, static_cast<std::uint8_t>(Images.size()), 0};
  std::size_t Offset = 6 + 16 * Images.size();
  for (const TBytesOut& Image : Images) {
    TBytesOut Entry(16);
    for (int I = 0; I < 4; ++I) {
      Entry[8 + I] = static_cast<std::uint8_t>(Image.size() >> (8 * I));
      Entry[12 + I] = static_cast<std::uint8_t>(Offset >> (8 * I));
    }
    O.insert(O.end(), Entry.begin(), Entry.end());
    Offset += Image.size();
  }
  for (const TBytesOut& Image : Images) O.insert(O.end(), Image.begin(), Image.end());
  return O;
}

TEST(Png, UndoesEachFilterToThePixels) {
  for (const int Colour : {6, 2}) {
    TPngOptions Options;
    Options.Colour = Colour;
    const TIconImage Image = DecodePng(SamplePng(Options), kMaxIconSide);
    ASSERT_EQ(Image.Width, 7);
    ASSERT_EQ(Image.Height, 5);
    for (int Y = 0; Y < 5; ++Y)
      for (int X = 0; X < 7; ++X) {
        const std::uint32_t Expected = SamplePixel(X, Y) | (Colour == 2 ? 0xFF000000u : 0);
        ASSERT_EQ(Image.Argb[Y * 7 + X], Expected)
            << "colour type " << Colour << " at " << X << "," << Y;
      }
  }
}

TEST(Png, RefusesWhatItCannotRead) {
  const struct {
    const char* What;
    TPngOptions Options;
    const char* Reason;
  } Cases[] = {
      {"16-bit", {.Depth = 16}, "only 8-bit RGB or RGBA"},
      {"palette", {.Colour = 3}, "only 8-bit RGB or RGBA"},
      {"interlaced", {.Interlace = 1}, "interlaced"},
      {"257 wide", {.Width = 257}, "out of range"},
      {"no pixels wide", {.Width = 0}, "out of range"},
      {"damaged data", {.Damaged = true}, "damaged"},
      {"no end", {.WithEnd = false}, "truncated"},
      {"a row short", {.StoredHeight = 4}, "too few pixels"},
      {"a row over", {.StoredHeight = 6}, "damaged"},
  };
  for (const auto& Case : Cases) {
    try {
      DecodePng(SamplePng(Case.Options), kMaxIconSide);
      ADD_FAILURE() << Case.What << " was read";
    } catch (const EInvalidGraphic& E) {
      EXPECT_NE(E.Message().find(Case.Reason), std::string::npos)
          << Case.What << ": " << E.Message();
    }
  }
  TBytesOut Cut = SamplePng();
  Cut.resize(30);
  EXPECT_THROW(DecodePng(Cut, kMaxIconSide), EInvalidGraphic);
}

TEST(Icon, ReadsEachSizeOnceAtItsMostColoursSmallestFirst) {
  const std::vector<TIconImage> Images = DecodeIcons(
      IconFile({SamplePng(), Dib(4, 0x00FF0000), Dib(32, 0xFF00FF00), Dib(4, 0x000000FF)}));
  ASSERT_EQ(Images.size(), 2u);
  EXPECT_EQ(Images[0].Width, 2);
  EXPECT_EQ(Images[0].Argb, std::vector<std::uint32_t>(4, 0xFF00FF00));  // the 32-bit one
  EXPECT_EQ(Images[1].Width, 7);
  EXPECT_EQ(Images[1].Argb[0], SamplePixel(0, 0));

  TBytesOut Short = IconFile({Dib(32, 0)});
  Short[4] = 2;  // says two images, has one entry
  EXPECT_THROW(DecodeIcons(Short), EInvalidGraphic);
  TBytesOut BadPng = IconFile({SamplePng({.Damaged = true})});
  EXPECT_THROW(DecodeIcons(BadPng), EInvalidGraphic);
  // Its directory reads, as the launcher reads it at start: only decoding finds the damage.
  const std::vector<TIconEntry> Entries = ReadIconDirectory(BadPng);
  ASSERT_EQ(Entries.size(), 1u);
  EXPECT_EQ(Entries[0].Width, 7);
  EXPECT_THROW(DecodeIconImage(Entries[0]), EInvalidGraphic);
}

}  // namespace
