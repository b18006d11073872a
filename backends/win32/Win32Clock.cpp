// The time: GetTickCount64 where the system has it (Vista and later), else the 32-bit count with
// its wraps counted.
#include "backends/win32/Win32Backend.h"

namespace vcl {

std::uint64_t TWin32Backend::NowMs() {
  using TGetTickCount64 = ULONGLONG(WINAPI*)();
  static const auto GetTickCount64 =
      SystemFunction<TGetTickCount64>(L"kernel32.dll", "GetTickCount64");
  return GetTickCount64 ? GetTickCount64() : Ticks.Extend(GetTickCount());
}

}  // namespace vcl
