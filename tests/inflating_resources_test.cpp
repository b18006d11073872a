// The table Veltrix.exe holds its pictures in, deflated: each inflates whole, once, to what was
// embedded, and a damaged one is refused by name.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/InflatingResources.h"

using namespace vcl;

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// A gzip stream of Data, as the build writes it.
std::vector<std::uint8_t> Gzip(const std::vector<std::uint8_t>& Data) {
  z_stream S{};
  EXPECT_EQ(deflateInit2(&S, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> Out(deflateBound(&S, Data.size()));
  S.next_in = const_cast<Bytef*>(Data.data());
  S.avail_in = static_cast<uInt>(Data.size());
  S.next_out = Out.data();
  S.avail_out = static_cast<uInt>(Out.size());
  EXPECT_EQ(deflate(&S, Z_FINISH), Z_STREAM_END);
  Out.resize(S.total_out);
  deflateEnd(&S);
  return Out;
}

}  // namespace

TEST(InflatingResourceTable, InflatesEachPictureOnceToTheBytesEmbedded) {
  const auto Picture = ReadFile(std::string(VELTRIX_RESOURCES) + "/pictures/backdrop.bmp");
  const auto Packed = Gzip(Picture);
  const unsigned char Layout[] = "object Form1: TForm1";
  const TResource Entries[] = {
      {"pictures/backdrop.bmp", Packed.data(), Picture.size(), Packed.size()},
      {"Main.dfm", Layout, sizeof Layout - 1},
  };
  const TInflatingResourceTable Table(Entries, 2);

  const TBytes Found = Table.Find("pictures/backdrop.bmp");
  ASSERT_EQ(Found.size(), Picture.size());
  EXPECT_TRUE(std::equal(Found.begin(), Found.end(), Picture.begin()));
  EXPECT_EQ(Table.Find("pictures/backdrop.bmp").data(), Found.data());  // inflated once, kept
  EXPECT_EQ(Table.Find("Main.dfm").data(), Layout);                     // stored as it is
  EXPECT_EQ(Table.Find("nothing").data(), nullptr);

  // A picture drawn from the inflated bytes is the file's, pixel for pixel.
  TBitmap FromTable, FromFile;
  FromTable.LoadFromLastingBytes(Found);
  FromFile.LoadFromBytes(Picture);
  int Wrong = 0;
  for (int Y = 0; Y < FromFile.Height(); ++Y)
    for (int X = 0; X < FromFile.Width(); ++X)
      Wrong += FromTable.Pixel(X, Y) != FromFile.Pixel(X, Y);
  EXPECT_EQ(Wrong, 0);
}

TEST(InflatingResourceTable, RefusesADamagedResourceByName) {
  const std::vector<std::uint8_t> Data(1000, 7);
  const auto Packed = Gzip(Data);
  auto Flipped = Packed;
  Flipped[Flipped.size() / 2] ^= 0xFF;
  const TResource Entries[] = {
      {"truncated.bmp", Packed.data(), Data.size(), Packed.size() / 2},
      {"flipped.bmp", Flipped.data(), Data.size(), Flipped.size()},
      {"too-short.bmp", Packed.data(), Data.size() + 1, Packed.size()},
      {"too-long.bmp", Packed.data(), Data.size() - 1, Packed.size()},
  };
  const TInflatingResourceTable Table(Entries, 4);
  for (const TResource& E : Entries) {
    try {
      Table.Find(E.Name);
      ADD_FAILURE() << E.Name << " was taken";
    } catch (const EReadError& Error) {
      EXPECT_EQ(Error.Message(), std::string("Resource ") + E.Name + " is damaged");
    }
  }
}

// A picture's size comes from its header, which the table holds as it is; its rows are inflated
// when first read. A damaged stream shows which: the size is there, the pixels are refused.
TEST(InflatingResourceTable, APicturesSizeIsReadWithoutInflatingIt) {
  const auto Picture = ReadFile(std::string(VELTRIX_RESOURCES) + "/pictures/heading.bmp");
  auto Packed = Gzip(Picture);
  Packed[Packed.size() / 2] ^= 0xFF;
  const TResource Entries[] = {
      {"heading.bmp", Packed.data(), Picture.size(), Packed.size(), Picture.data(), 54}};
  const TInflatingResourceTable Table(Entries, 1);
  const TResourceSource::THead Head = Table.FindHead("heading.bmp");
  EXPECT_EQ(Head.Head.data(), Picture.data());
  EXPECT_EQ(Head.Size, Picture.size());
  EXPECT_EQ(Table.FindHead("nothing").Head.data(), nullptr);

  TBitmap Heading;
  Heading.LoadFromResource(Table, "heading.bmp");
  EXPECT_EQ(Heading.Width(), 237);
  EXPECT_EQ(Heading.Height(), 178);
  const TBitmap Copy = Heading;
  EXPECT_THROW(Copy.Pixel(0, 0), EReadError);
  EXPECT_THROW(Heading.LoadFromResource(Table, "nothing"), EReadError);
}
