// A 64-bit millisecond count from the system's 32-bit one, for systems without GetTickCount64
// (Windows XP): each time the 32-bit count is seen smaller than before, it has wrapped.
#pragma once

#include <cstdint>

namespace vcl {

class TWrappingTicks {
 public:
  // Must see the count at least once in each 49.7 days of its cycle to count every wrap; a wrap
  // it misses makes the count lag by a cycle, never go back.
  std::uint64_t Extend(std::uint32_t Ticks) {
    if (Ticks < Last) Wraps += 1;
    Last = Ticks;
    return (Wraps << 32) | Ticks;
  }

 private:
  std::uint32_t Last = 0;
  std::uint64_t Wraps = 0;
};

}  // namespace vcl
