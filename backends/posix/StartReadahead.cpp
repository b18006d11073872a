// The disc's launcher is laid out so that what a start reads is one run from the file's start
// (cmake/disc-layout.ld). Asking for that run before any of the launcher's code runs reads it in
// one pass of the disc's head; left to the page faults, it would come in the order the code first
// touches it, with a seek each time that order jumps back or ahead.
#include <sys/mman.h>

#include <cstdint>

extern "C" const char __ehdr_start[];
extern "C" const char veltrix_start_end[];  // cmake/disc-layout.ld

namespace {

[[gnu::constructor(101)]] void ReadStartAhead() {
  const auto Start = reinterpret_cast<std::uintptr_t>(__ehdr_start);
  const auto End = reinterpret_cast<std::uintptr_t>(veltrix_start_end);
  if (End > Start) madvise(const_cast<char*>(__ehdr_start), End - Start, MADV_WILLNEED);
}

}  // namespace
