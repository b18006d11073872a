// Any bytes as an icon file: either a refusal (EInvalidGraphic) or an image with every pixel.
#include <cstdint>

#include "FuzzSupport.h"
#include "vcl/Bmp.h"
#include "vcl/Types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  vcl::TDecodedIcon Icon;
  try {
    Icon = vcl::DecodeIcon({Data, Size});
  } catch (const vcl::EInvalidGraphic&) {
    return 0;
  }
  FUZZ_EXPECT(Icon.Width > 0 && Icon.Width <= 256 && Icon.Height > 0 && Icon.Height <= 256);
  FUZZ_EXPECT(Icon.Argb.size() == static_cast<std::size_t>(Icon.Width) * Icon.Height);
  return 0;
}
