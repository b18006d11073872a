// Reading and writing pictures: the 24-bit BMPs the launcher uses, and the refusals.
#include "vcl/Bmp.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"
#include "vcl/Graphics.h"

using namespace vcl;

namespace {

// A 3 x 2 picture, each pixel distinct.
std::vector<std::uint8_t> Sample(bool TopDown) {
  std::uint8_t Rows[2][12] = {};
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) {
      Rows[Y][X * 3 + 0] = static_cast<std::uint8_t>(10 * X + Y);
      Rows[Y][X * 3 + 1] = static_cast<std::uint8_t>(100 + Y);
      Rows[Y][X * 3 + 2] = static_cast<std::uint8_t>(200 + X);
    }
  std::vector<std::uint8_t> Bytes = EncodeBmp(3, 2, &Rows[0][0], 12);
  if (TopDown) {
    // Same pixels stored top-down: negative height, rows swapped.
    const std::int32_t Height = -2;
    std::memcpy(&Bytes[22], &Height, 4);
    std::vector<std::uint8_t> Pixels(Bytes.begin() + 54, Bytes.end());
    std::copy(Pixels.begin() + 12, Pixels.end(), Bytes.begin() + 54);
    std::copy(Pixels.begin(), Pixels.begin() + 12, Bytes.begin() + 66);
  }
  return Bytes;
}

}  // namespace

TEST(Bmp, BottomUpAndTopDownReadTheSame) {
  for (bool TopDown : {false, true}) {
    TBitmap B;
    B.LoadFromBytes(Sample(TopDown));
    ASSERT_EQ(B.Width(), 3);
    ASSERT_EQ(B.Height(), 2);
    EXPECT_EQ(B.Pixel(0, 0), RGB(200, 100, 0)) << TopDown;
    EXPECT_EQ(B.Pixel(2, 1), RGB(202, 101, 21)) << TopDown;
  }
}

// Built-in bytes are drawn from where they are; a picture read from a file, or written to, has
// rows of its own; copies of either show the same pixels.
TEST(Bmp, APictureBorrowsLastingBytesAndCopiesOnlyToWrite) {
  for (bool TopDown : {false, true}) {
    const std::vector<std::uint8_t> Bytes = Sample(TopDown);
    TBitmap Borrowed, Owned;
    Borrowed.LoadFromLastingBytes(Bytes);
    Owned.LoadFromBytes(Bytes);
    const TBitmap& View = Borrowed;
    EXPECT_EQ(View.Row(0), Bytes.data() + 54 + (TopDown ? 0 : 12)) << TopDown;
    EXPECT_NE(Owned.Row(0), View.Row(0));

    TBitmap BorrowedCopy, OwnedCopy;
    BorrowedCopy.Assign(&Borrowed);
    OwnedCopy.Assign(&Owned);
    for (const TBitmap* B : {&Borrowed, &Owned, &BorrowedCopy, &OwnedCopy}) {
      EXPECT_EQ(B->Pixel(0, 0), RGB(200, 100, 0)) << TopDown;
      EXPECT_EQ(B->Pixel(2, 1), RGB(202, 101, 21)) << TopDown;
    }

    // Writing the bottom-right pixel's blue byte changes that picture alone.
    for (TBitmap* B : {&Borrowed, &Owned}) {
      B->Row(1)[2 * 3] = 99;
      EXPECT_EQ(B->Pixel(2, 1), RGB(202, 101, 99)) << TopDown;
      EXPECT_EQ(B->Pixel(0, 0), RGB(200, 100, 0)) << TopDown;
    }
    EXPECT_EQ(Bytes, Sample(TopDown));
    EXPECT_EQ(BorrowedCopy.Pixel(2, 1), RGB(202, 101, 21));
    EXPECT_EQ(OwnedCopy.Pixel(2, 1), RGB(202, 101, 21));
  }
}

TEST(Bmp, AnythingButUncompressed24BitIsRefused) {
  struct TCase {
    const char* Fault;
    size_t At;
    std::vector<std::uint8_t> Bytes;
    const char* Says;
  };
  const TCase Cases[] = {
      {"not a BMP", 0, {'X', 'M'}, "not a BMP file"},
      {"8 bits per pixel", 28, {8, 0}, "8 bits per pixel; only 24-bit"},
      {"32 bits per pixel", 28, {32, 0}, "32 bits per pixel"},
      {"run-length compressed", 30, {1, 0, 0, 0}, "compressed (method 1)"},
      {"zero width", 18, {0, 0, 0, 0}, "out of range"},
      {"huge height", 22, {0, 0, 0, 0x40}, "out of range"},
      {"pixels inside the headers", 10, {20, 0, 0, 0}, "pixel data at byte 20 is inside"},
  };
  for (const TCase& C : Cases) {
    std::vector<std::uint8_t> Bytes = Sample(false);
    std::copy(C.Bytes.begin(), C.Bytes.end(), Bytes.begin() + C.At);
    TBitmap B;
    try {
      B.LoadFromBytes(Bytes);
      ADD_FAILURE() << C.Fault << " was accepted";
    } catch (const EInvalidGraphic& E) {
      EXPECT_NE(std::string(E.what()).find(C.Says), std::string::npos)
          << C.Fault << ": " << E.what();
    }
    EXPECT_TRUE(B.Empty()) << C.Fault;
  }
  std::vector<std::uint8_t> Truncated = Sample(false);
  Truncated.resize(Truncated.size() - 1);
  EXPECT_THROW(TBitmap().LoadFromBytes(Truncated), EInvalidGraphic);
  EXPECT_THROW(TBitmap().LoadFromBytes(TBytes()), EInvalidGraphic);
}

TEST(Bmp, WritesWhatItReads) {
  const TBitmap Backdrop = testing_support::Picture("backdrop.bmp");
  std::vector<std::uint8_t> Rows;
  for (int Y = 0; Y < Backdrop.Height(); ++Y)
    Rows.insert(Rows.end(), Backdrop.Row(Y), Backdrop.Row(Y) + 640 * 3);
  const auto Bytes = EncodeBmp(640, 480, Rows.data(), 640 * 3);
  EXPECT_EQ(Bytes,
            testing_support::ReadFile(std::string(VELTRIX_RESOURCES) + "/pictures/backdrop.bmp"));
}

TEST(Icon, TheLaunchersIconHasEachSizeTheShellShowsOpaque) {
  TIcon Icon;
  Icon.LoadFromBytes(testing_support::ReadFile(std::string(VELTRIX_RESOURCES) + "/veltrix.ico"));
  std::vector<TIconImage> Images;
  for (const TIconEntry& Entry : Icon.Images()) Images.push_back(DecodeIconImage(Entry));
  std::vector<int> Sizes;
  for (const TIconImage& Image : Images) {
    Sizes.push_back(Image.Width);
    EXPECT_EQ(Image.Height, Image.Width);
    for (std::uint32_t P : Image.Argb) ASSERT_EQ(P >> 24, 0xFFu) << Image.Width;
  }
  EXPECT_EQ(Sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
  // The same drawing at each size: the globe's sea, the sky's navy in a corner.
  for (const TIconImage& Image : Images) {
    const int K = Image.Width;
    EXPECT_EQ(Image.Argb[static_cast<std::size_t>(K * 35 / 64) * K + K * 43 / 64] & 0xFFFFFF,
              0x0000FFu)
        << K;
    EXPECT_EQ(Image.Argb[static_cast<std::size_t>(K - 1) * K + K - 1] & 0xFFFFFF, 0x000080u) << K;
  }
  const std::vector<std::uint8_t> NoImage = {0, 0, 1, 0, 1, 0};
  EXPECT_THROW(Icon.LoadFromBytes(NoImage), EInvalidGraphic);
}
