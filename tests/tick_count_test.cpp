// The 64-bit millisecond count Veltrix.exe keeps where the system offers only a 32-bit one.
#include <gtest/gtest.h>

#include "TickCount.h"

namespace vcl {
namespace {

TEST(WrappingTicks, CountsEachWrapOfTheSystemsCount) {
  struct {
    std::uint32_t Ticks;
    std::uint64_t Expected;
  } const Readings[] = {
      {5, 5},
      {5, 5},  // the same reading twice is no wrap
      {0xFFFFFFF0u, 0xFFFFFFF0u},
      {0x10, 0x100000010u},  // wrapped
      {0xFFFFFFFFu, 0x1FFFFFFFFu},
      {0, 0x200000000u},  // wrapped again, onto zero
      {7, 0x200000007u},
  };
  TWrappingTicks Clock;
  for (const auto& Reading : Readings)
    EXPECT_EQ(Clock.Extend(Reading.Ticks), Reading.Expected) << "at " << Reading.Ticks;
}

}  // namespace
}  // namespace vcl
