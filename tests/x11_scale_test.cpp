// The X11 backend's reading of the screen's scale, which needs no display.
#include <gtest/gtest.h>

#include "backends/x11/X11Scale.h"

using namespace vcl;

TEST(DpiOfResource, TakesNumbersOfDotsPerInchAndRefusesTheRest) {
  struct TCase {
    const char* Value;
    std::optional<int> Dpi;
  };
  const TCase Cases[] = {
      {"192", 192},          {"144.0", 144},           {"120.4", 120},
      {" 96 ", 96},          {nullptr, std::nullopt},  {"", std::nullopt},
      {"abc", std::nullopt}, {"192dpi", std::nullopt}, {"0", std::nullopt},
      {"-96", std::nullopt}, {"1e9", std::nullopt},    {"nan", std::nullopt},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(DpiOfResource(C.Value), C.Dpi) << (C.Value ? C.Value : "(none)");
}
