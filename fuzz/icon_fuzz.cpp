// Any bytes as an icon file: either a refusal (EInvalidGraphic) or images with every pixel.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "vcl/Bmp.h"
#include "vcl/Types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::vector<vcl::TIconImage> Icons;
  try {
    Icons = vcl::DecodeIcons({Data, Size});
  } catch (const vcl::EInvalidGraphic&) {
    return 0;
  }
  FUZZ_EXPECT(!Icons.empty());
  for (const vcl::TIconImage& Icon : Icons) {
    FUZZ_EXPECT(Icon.Width > 0 && Icon.Width <= vcl::kMaxIconSide && Icon.Height > 0 &&
                Icon.Height <= vcl::kMaxIconSide);
    FUZZ_EXPECT(Icon.Argb.size() == static_cast<std::size_t>(Icon.Width) * Icon.Height);
  }
  return 0;
}
