// Left to the page faults, a start from a disc would read its file in the order the code first
// touches it, with a seek each time that order jumps, and read ahead around each fault further
// than the run goes; asked for whole, the run comes in one pass of the head.
#include "backends/posix/StartReadahead.h"

#include <sys/mman.h>

#include <cstdint>

// Where the runs end (cmake/disc-layout.ld); absent where the program is laid out as usual.
extern "C" const char __ehdr_start[];
extern "C" [[gnu::weak]] const char veltrix_start_end[];
extern "C" [[gnu::weak]] const char veltrix_scaled_end[];
extern "C" [[gnu::weak]] const char veltrix_image_end[];

namespace vcl {

namespace {

bool LaidOut() { return veltrix_start_end && veltrix_scaled_end && veltrix_image_end; }

void Advise(const char* From, const char* To, int Advice) {
  const auto Page = reinterpret_cast<std::uintptr_t>(From) & ~std::uintptr_t{4095};
  const auto End = reinterpret_cast<std::uintptr_t>(To);
  if (End > Page) madvise(reinterpret_cast<void*>(Page), End - Page, Advice);
}

[[gnu::constructor(101)]] void ReadStartAhead() {
  if (!LaidOut()) return;
  Advise(__ehdr_start, veltrix_image_end, MADV_RANDOM);
  Advise(__ehdr_start, veltrix_start_end, MADV_WILLNEED);
}

}  // namespace

void ReadScaledPicturesAhead() {
  if (LaidOut()) Advise(veltrix_start_end, veltrix_scaled_end, MADV_WILLNEED);
}

void EndStartReading() {
  if (LaidOut()) Advise(__ehdr_start, veltrix_image_end, MADV_NORMAL);
}

}  // namespace vcl
