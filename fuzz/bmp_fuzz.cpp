// Any bytes as a picture, read as the launcher reads its built-in pictures: a TBitmap that draws
// straight from the bytes it was given. Either a refusal (EInvalidGraphic) or a picture whose
// every row lies inside those bytes, that reads the same when it keeps a copy, writes back and
// reads again the same, and resamples to another size as a screen's scale asks. Anything else is
// a fault.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "vcl/Bmp.h"
#include "vcl/Graphics.h"
#include "vcl/Types.h"

namespace {

// The picture's rows top-down, unpadded, read through its own row pointers.
std::vector<std::uint8_t> RowsOf(const vcl::TBitmap& Picture) {
  const std::size_t Row = static_cast<std::size_t>(Picture.Width()) * 3;
  std::vector<std::uint8_t> Rows(Row * Picture.Height());
  for (int Y = 0; Y < Picture.Height(); ++Y)
    std::memcpy(Rows.data() + Y * Row, Picture.Row(Y), Row);
  return Rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  vcl::TBitmap Borrowed;
  try {
    Borrowed.LoadFromLastingBytes({Data, Size});
  } catch (const vcl::EInvalidGraphic&) {
    return 0;
  }
  const vcl::TBitmap& Picture = Borrowed;  // read only: a write would make it take a copy
  FUZZ_EXPECT(!Picture.Empty());
  const std::size_t Row = static_cast<std::size_t>(Picture.Width()) * 3;
  for (int Y = 0; Y < Picture.Height(); ++Y) {
    const std::uint8_t* Pixels = Picture.Row(Y);
    FUZZ_EXPECT(Pixels >= Data && Row <= Size && Pixels <= Data + Size - Row);
  }
  const std::vector<std::uint8_t> Rows = RowsOf(Picture);

  vcl::TBitmap Copied;
  Copied.LoadFromBytes({Data, Size});
  FUZZ_EXPECT(Copied.Width() == Picture.Width() && Copied.Height() == Picture.Height());
  FUZZ_EXPECT(RowsOf(Copied) == Rows);

  const auto Written =
      vcl::EncodeBmp(Picture.Width(), Picture.Height(), Rows.data(), static_cast<int>(Row));
  vcl::TBitmap Again;
  Again.LoadFromBytes(Written);
  FUZZ_EXPECT(Again.Width() == Picture.Width() && Again.Height() == Picture.Height());
  FUZZ_EXPECT(RowsOf(Again) == Rows);

  // As at a scale of 1.5, kept small: a resample costs the source's size, not the target's.
  const int Width = std::min(Picture.Width() + Picture.Width() / 2, 256);
  const int Height = std::min(Picture.Height() + Picture.Height() / 2, 256);
  const vcl::TBitmap& Scaled = Picture.ForDevice(Width, Height);
  FUZZ_EXPECT(Scaled.Width() == Width && Scaled.Height() == Height);
  return 0;
}
