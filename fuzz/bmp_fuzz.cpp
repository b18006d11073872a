// Any bytes as a BMP file: either a refusal (EInvalidGraphic) or a picture whose pixels are all
// there and that writes back and reads again the same. Anything else is a fault.
#include <cstdint>

#include "FuzzSupport.h"
#include "vcl/Bmp.h"
#include "vcl/Types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  vcl::TDecodedBmp Picture;
  try {
    Picture = vcl::DecodeBmp({Data, Size});
  } catch (const vcl::EInvalidGraphic&) {
    return 0;
  }
  FUZZ_EXPECT(Picture.Width > 0 && Picture.Height > 0);
  const std::size_t Row = static_cast<std::size_t>(Picture.Width) * 3;
  FUZZ_EXPECT(Picture.Pixels.size() == Row * Picture.Height);

  const auto Written =
      vcl::EncodeBmp(Picture.Width, Picture.Height, Picture.Pixels.data(), static_cast<int>(Row));
  const vcl::TDecodedBmp Again = vcl::DecodeBmp(Written);
  FUZZ_EXPECT(Again.Width == Picture.Width && Again.Height == Picture.Height);
  FUZZ_EXPECT(Again.Pixels == Picture.Pixels);
  return 0;
}
