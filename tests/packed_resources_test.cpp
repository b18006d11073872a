// The table both programs hold their pictures in, packed: each unpacks whole, once, to what was
// embedded, or is read through a block at a time keeping nothing, and a damaged one is refused
// by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/PackedResources.h"

using namespace vcl;

namespace {

using TData = std::vector<std::uint8_t>;

TData ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

void PutLength(TData& Out, std::size_t Length) {
  for (Length -= 15; Length >= 255; Length -= 255) Out.push_back(255);
  Out.push_back(static_cast<std::uint8_t>(Length));
}

// One sequence: Literal, then (unless Offset is 0) a match of Length bytes Offset back.
TData Sequence(const TData& Literal, std::size_t Offset = 0, std::size_t Length = 4) {
  const std::size_t Extra = Length - 4;
  TData Out{static_cast<std::uint8_t>(std::min<std::size_t>(Literal.size(), 15) << 4 |
                                      (Offset ? std::min<std::size_t>(Extra, 15) : 0))};
  if (Literal.size() >= 15) PutLength(Out, Literal.size());
  Out.insert(Out.end(), Literal.begin(), Literal.end());
  if (!Offset) return Out;
  Out.push_back(static_cast<std::uint8_t>(Offset));
  Out.push_back(static_cast<std::uint8_t>(Offset >> 8));
  if (Extra >= 15) PutLength(Out, Extra);
  return Out;
}

// Blocks as the build writes them: each with its size (the top bit: stored as it is), then 0.
TData Blocks(const std::vector<TData>& Each, bool Stored = false) {
  TData Out;
  for (const TData& Block : Each) {
    const std::uint32_t Word = static_cast<std::uint32_t>(Block.size()) | (Stored ? 1u << 31 : 0);
    for (int Shift = 0; Shift < 32; Shift += 8)
      Out.push_back(static_cast<std::uint8_t>(Word >> Shift));
    Out.insert(Out.end(), Block.begin(), Block.end());
  }
  Out.insert(Out.end(), 4, 0);
  return Out;
}

TData Concat(std::initializer_list<TData> Parts) {
  TData Out;
  for (const TData& Part : Parts) Out.insert(Out.end(), Part.begin(), Part.end());
  return Out;
}

TData Text(const std::string& S) { return {S.begin(), S.end()}; }

// Everything a reader of the resource hands out, and where each piece ended.
struct TReadThrough {
  TData Bytes;
  std::vector<std::size_t> Ends;
};
TReadThrough ReadThrough(const TResourceSource& Resources, const std::string& Name) {
  TReadThrough Out;
  const auto Reader = Resources.Open(Name);
  for (TBytes Piece = Reader->Next(); !Piece.empty(); Piece = Reader->Next()) {
    Out.Bytes.insert(Out.Bytes.end(), Piece.begin(), Piece.end());
    Out.Ends.push_back(Out.Bytes.size());
  }
  return Out;
}

// A picture's rows after HeadSize bytes as the build holds them where that packs smaller: each
// byte after a row's first pixel as its difference from the same byte of the pixel before.
TData Differences(TData Picture, std::size_t HeadSize, std::size_t Stride, std::size_t RowBytes) {
  for (std::size_t Row = HeadSize; Row + Stride <= Picture.size(); Row += Stride)
    for (std::size_t X = RowBytes - 1; X >= 3; --X)
      Picture[Row + X] = static_cast<std::uint8_t>(Picture[Row + X] - Picture[Row + X - 3]);
  return Picture;
}

// Blocks of literals of at most Limit bytes each, which each unpack on their own.
TData LiteralBlocks(const TData& Bytes, std::size_t Limit = kPackedBlockLimit) {
  std::vector<TData> Each;
  for (std::size_t At = 0; At < Bytes.size(); At += Limit)
    Each.push_back(Sequence(
        TData(Bytes.begin() + static_cast<std::ptrdiff_t>(At),
              Bytes.begin() + static_cast<std::ptrdiff_t>(std::min(At + Limit, Bytes.size())))));
  return Blocks(Each);
}

}  // namespace

TEST(UnpackBlocks, UnpacksLiteralsMatchesAndRuns) {
  const TData Long(300, 'x');
  const struct {
    const char* What;
    TData Packed;
    std::string Want;
  } Cases[] = {
      {"literals only", Blocks({Sequence(Text("abc"))}), "abc"},
      {"a match, then the last literals",
       Blocks({Concat({Sequence(Text("abcd"), 4, 4), Sequence(Text("!"))})}), "abcdabcd!"},
      {"a run: a match overlapping what it makes",
       Blocks({Concat({Sequence(Text("ab"), 2, 9), Sequence({})})}),
       "ababababab"
       "a"},
      {"lengths that go on in more bytes",
       Blocks({Concat({Sequence(Long, 1, 4 + 15 + 255 + 7), Sequence(Text("."))})}),
       std::string(300 + 281, 'x') + "."},
      {"a block whose match reaches into the one before",
       Blocks({Sequence(Text("wxyz")), Concat({Sequence({}, 4, 8), Sequence({})})}),
       "wxyzwxyzwxyz"},
      {"a block stored as it is", Blocks({Text("plain")}, true), "plain"},
      {"nothing", Blocks({}), ""},
  };
  for (const auto& C : Cases) {
    std::vector<std::uint8_t> Out(C.Want.size() + 1, '#');
    EXPECT_TRUE(UnpackBlocks(C.Packed, Out.data(), C.Want.size())) << C.What;
    EXPECT_EQ(std::string(Out.begin(), Out.end() - 1), C.Want) << C.What;
    EXPECT_EQ(Out.back(), '#') << C.What << ": wrote past the end";
  }
}

TEST(UnpackBlocks, RefusesWhatIsCutShortOrReachesOutside) {
  const TData Good = Blocks({Concat({Sequence(Text("abcd"), 4, 4), Sequence(Text("!"))})});
  const struct {
    const char* What;
    TData Packed;
    std::size_t Size;
  } Cases[] = {
      {"no end mark", TData(Good.begin(), Good.end() - 4), 9},
      {"a block longer than what is left", TData(Good.begin(), Good.end() - 6), 9},
      {"bytes after the end mark", Concat({Good, Text("?")}), 9},
      {"unpacks to less than its size", Good, 10},
      {"unpacks to more than its size", Good, 8},
      {"a match from before the start",
       Blocks({Concat({Sequence(Text("ab"), 3, 4), Sequence({})})}), 6},
      {"a match at offset 0", Blocks({Concat({Sequence(Text("ab"), 0, 4), Text({0, 0})})}), 6},
      {"literals cut short", Blocks({TData{0x50, 'a', 'b'}}), 5},
      {"a length cut short", Blocks({TData{0xF0, 255}}), 300},
      {"an offset cut short", Blocks({TData{0x10, 'a', 1}}), 5},
      {"a stored block longer than its size", Blocks({Text("plain")}, true), 4},
      {"nothing at all", {}, 0},
  };
  for (const auto& C : Cases) {
    std::vector<std::uint8_t> Out(C.Size + 16);
    EXPECT_FALSE(UnpackBlocks(C.Packed, Out.data(), C.Size)) << C.What;
  }
}

TEST(PackedResourceTable, UnpacksEachResourceOnceToTheBytesEmbedded) {
  const TData Picture = ReadFile(std::filesystem::path(VELTRIX_RESOURCES) / "pictures/heading.bmp");
  const TData Packed = Blocks({Sequence(Picture)});
  const unsigned char Layout[] = "object Form1: TForm1";
  const TResource Entries[] = {
      {"pictures/heading.bmp", Packed.data(), Picture.size(), Packed.size()},
      {"Main.dfm", Layout, sizeof Layout - 1},
  };
  const TPackedResourceTable Table(Entries, 2);

  const TBytes Found = Table.Find("pictures/heading.bmp");
  ASSERT_EQ(Found.size(), Picture.size());
  EXPECT_TRUE(std::equal(Found.begin(), Found.end(), Picture.begin()));
  EXPECT_EQ(Table.Find("pictures/heading.bmp").data(), Found.data());  // unpacked once, kept
  EXPECT_EQ(Table.Find("Main.dfm").data(), Layout);                    // stored as it is
  EXPECT_EQ(Table.Find("nothing").data(), nullptr);
}

// Rows held as differences between neighbouring pixels come back as they were: here two rows of
// two pixels, each padded by two bytes, after a header of 3 bytes.
TEST(PackedResourceTable, AddsUpRowsHeldAsDifferences) {
  const TData Picture{'h', 'd', 'r', 10, 20, 30,  15, 10,  40, 'p',
                      'p', 250, 1,   2,  4,  255, 2,  'q', 'q'};
  TData Differences = Picture;
  for (std::size_t Row = 3; Row < Picture.size(); Row += 8)
    for (std::size_t X = 3; X < 6; ++X)
      Differences[Row + X] = static_cast<std::uint8_t>(Picture[Row + X] - Picture[Row + X - 3]);
  const TData Packed = Blocks({Sequence(Differences)});
  const TResource Entries[] = {
      {"rows.bmp", Packed.data(), Picture.size(), Packed.size(), Picture.data(), 3, 8, 6}};
  const TPackedResourceTable Table(Entries, 1);
  const TBytes Found = Table.Find("rows.bmp");
  EXPECT_EQ(TData(Found.begin(), Found.end()), Picture);
}

// Read through a block at a time, with blocks that end within the headers and within a row,
// each piece ends where a row does, and the rows come back as they were; nothing is kept.
TEST(PackedResourceTable, AReaderHandsOutWholeRowsAddedUpAcrossBlocks) {
  const TData Picture{'h', 'd', 'r', 10,  20,  30, 15, 10, 40, 'p', 'p', 250, 1,   2,
                      4,   255, 2,   'q', 'q', 7,  8,  9,  9,  8,   7,   'r', 'r', 'e'};
  const TData Held = Differences(Picture, 3, 8, 6);
  auto Part = [&](std::ptrdiff_t From, std::ptrdiff_t To) {
    return Sequence(TData(Held.begin() + From, Held.begin() + To));
  };
  const TData Packed = Blocks({Part(0, 2), Part(2, 13), Part(13, 28)});
  const TResource Entries[] = {
      {"rows.bmp", Packed.data(), Picture.size(), Packed.size(), Picture.data(), 3, 8, 6}};
  const TPackedResourceTable Table(Entries, 1);
  const TReadThrough Read = ReadThrough(Table, "rows.bmp");
  EXPECT_EQ(Read.Bytes, Picture);
  // Two bytes of the headers; up to the end of the first row; up to the end of the third; the
  // byte after the last whole row, as it is.
  EXPECT_EQ(Read.Ends, (std::vector<std::size_t>{2, 11, 27, 28}));
  const TBytes Found = Table.Find("rows.bmp");  // unpacked now, not before
  EXPECT_EQ(TData(Found.begin(), Found.end()), Picture);
  EXPECT_EQ(ReadThrough(Table, "rows.bmp").Ends, std::vector<std::size_t>{28});  // kept: whole
}

// What the build packed (every picture and the icon) unpacks to the files it was made from.
TEST(PackedResourceTable, TheProgramsResourcesUnpackToTheirFiles) {
  const std::filesystem::path Base(VELTRIX_RESOURCES);
  int Seen = 0;
  for (const auto& File : std::filesystem::recursive_directory_iterator(Base)) {
    const std::string Name = File.path().lexically_relative(Base).generic_string();
    if (File.path().extension() != ".bmp" && File.path().extension() != ".ico") continue;
    const TData Want = ReadFile(File.path());
    // Read through first, while it is still packed, then unpacked whole.
    EXPECT_EQ(ReadThrough(EmbeddedResources(), Name).Bytes, Want) << Name;
    const TBytes Found = EmbeddedResources().Find(Name);
    ASSERT_EQ(Found.size(), Want.size()) << Name;
    EXPECT_TRUE(std::equal(Found.begin(), Found.end(), Want.begin())) << Name;
    const TResourceSource::THead Head = EmbeddedResources().FindHead(Name);
    EXPECT_EQ(Head.Size, Want.size()) << Name;
    EXPECT_TRUE(std::equal(Head.Head.begin(), Head.Head.end(), Want.begin())) << Name;
    ++Seen;
  }
  EXPECT_GT(Seen, 0);
}

TEST(PackedResourceTable, RefusesADamagedResourceByName) {
  const TData Data(1000, 7);
  const TData Packed = Blocks({Sequence(Data)});
  const TResource Entries[] = {
      {"truncated.bmp", Packed.data(), Data.size(), Packed.size() / 2},
      {"too-short.bmp", Packed.data(), Data.size() + 1, Packed.size()},
      {"too-long.bmp", Packed.data(), Data.size() - 1, Packed.size()},
  };
  const TPackedResourceTable Table(Entries, 3);
  for (const TResource& E : Entries)
    for (const bool Whole : {false, true}) {
      try {
        if (Whole)
          Table.Find(E.Name);
        else
          ReadThrough(Table, E.Name);
        ADD_FAILURE() << E.Name << " was taken";
      } catch (const EReadError& Error) {
        EXPECT_EQ(Error.Message(), std::string("Resource ") + E.Name + " is damaged");
      }
    }
}

// A picture's size comes from its header, which the table holds as it is; its rows are unpacked
// when first read. A damaged stream shows which: the size is there, the pixels are refused.
TEST(PackedResourceTable, APicturesSizeIsReadWithoutUnpackingIt) {
  const TData Picture = ReadFile(std::filesystem::path(VELTRIX_RESOURCES) / "pictures/heading.bmp");
  const TData Whole = Blocks({Sequence(Picture)});
  const TData Packed(Whole.begin(), Whole.end() - 100);
  const TResource Entries[] = {
      {"heading.bmp", Packed.data(), Picture.size(), Packed.size(), Picture.data(), 54}};
  const TPackedResourceTable Table(Entries, 1);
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

// The backdrop as the program draws it at several scales, from a table that holds both sizes in
// blocks, their rows as differences (pieces that end where rows do) or as they are (rows that
// span two pieces): the first drawing, read through and resampled as the rows come, and the
// second, from what it then keeps, both have the pixels that resampling the files' pictures
// gives.
TEST(PackedResourceTable, AFirstDrawingReadThroughHasThePixelsOfTheKeptOnes) {
  const std::filesystem::path Base = std::filesystem::path(VELTRIX_RESOURCES) / "pictures";
  const TData Files[] = {ReadFile(Base / "backdrop.bmp"), ReadFile(Base / "2x/backdrop.bmp")};
  TBitmap Files1x, Files2x;
  Files1x.LoadFromBytes(Files[0]);
  Files2x.LoadFromBytes(Files[1]);
  struct TRows final : TRowSink {
    TBitmap Made;
    void Take(int Y, const std::uint8_t* Row) override {
      std::copy_n(Row, Made.Width() * 3, Made.Row(Y));
    }
  };
  for (const bool AsDifferences : {true, false}) {
    std::vector<TData> Packed;
    std::vector<TResource> Entries;
    const char* Names[] = {"backdrop.bmp", "2x/backdrop.bmp"};
    for (int I = 0; I < 2; ++I) {
      const std::size_t RowBytes = static_cast<std::size_t>((I ? Files2x : Files1x).Width()) * 3;
      const std::size_t Stride = (RowBytes + 3) / 4 * 4;
      Packed.push_back(
          LiteralBlocks(AsDifferences ? Differences(Files[I], 54, Stride, RowBytes) : Files[I]));
      Entries.push_back({Names[I], Packed.back().data(), Files[I].size(), Packed.back().size(),
                         Files[I].data(), 54, AsDifferences ? Stride : 0,
                         AsDifferences ? RowBytes : 0});
    }
    const TPackedResourceTable Table(Entries.data(), Entries.size());
    for (const int Dpi : {96, 120, 144, 192, 288}) {
      TBitmap Backdrop;
      Backdrop.LoadFromResource(Table, "backdrop.bmp");
      Backdrop.SetDoubleSizeSource(&Table, "2x/backdrop.bmp");
      const int Width = Files1x.Width() * Dpi / 96, Height = Files1x.Height() * Dpi / 96;
      const TBitmap Want = Dpi == 96    ? Files1x
                           : Dpi == 192 ? Files2x
                                        : Resample(Files2x, Width, Height);
      for (const char* Drawing : {"first", "second"}) {
        TRows Rows;
        Rows.Made.SetSize(Width, Height);
        Backdrop.DeviceRows(Width, Height, 0, Height, Rows);
        int Wrong = 0;
        for (int Y = 0; Y < Height; ++Y)
          Wrong += !std::equal(Want.Row(Y), Want.Row(Y) + Width * 3, Rows.Made.Row(Y));
        EXPECT_EQ(Wrong, 0) << Drawing << " drawing at " << Dpi << " dpi"
                            << (AsDifferences ? ", rows as differences" : "");
      }
    }
  }
}
