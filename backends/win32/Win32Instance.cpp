// The folder's mapping, and the request that brings the first launcher to the front.
#include "backends/win32/Win32Instance.h"

#include "backends/win32/Win32Text.h"

namespace vcl {

namespace {

constexpr DWORD kWaitForWindowMs = 5000;
constexpr DWORD kWaitStepMs = 50;

}  // namespace

TWin32Instance::~TWin32Instance() {
  if (Shared) UnmapViewOfFile(const_cast<TShared*>(Shared));
  if (Mapping) CloseHandle(Mapping);
}

bool TWin32Instance::HandOver(const std::string& Folder) {
  if (Mapping) return false;  // this launcher's claim already
  // Windows' file names are the same in either case: so are the keys.
  std::wstring Folded = Widen(Folder);
  CharUpperBuffW(Folded.data(), static_cast<DWORD>(Folded.size()));
  const std::wstring Name = L"Local\\Veltrix.Launcher." + Widen(FolderKey(Narrow(Folded)));
  Mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TShared),
                               Name.c_str());
  if (!Mapping) return false;  // no telling: a window of its own
  const bool First = GetLastError() != ERROR_ALREADY_EXISTS;
  Shared = static_cast<TShared*>(MapViewOfFile(Mapping, FILE_MAP_WRITE, 0, 0, sizeof(TShared)));
  if (!Shared || First) return false;
  for (DWORD Waited = 0; Waited <= kWaitForWindowMs; Waited += kWaitStepMs) {
    if (const HWND Window = PublishedWindow()) {
      // The user started this launcher, so it may give the foreground on: to the first one,
      // which takes it as it comes to the front.
      AllowSetForegroundWindow(static_cast<DWORD>(Shared->ProcessId));
      PostMessageW(Window, kToFront, 0, 0);
      return true;
    }
    Sleep(kWaitStepMs);
  }
  return false;
}

// The window, where it is still the one its launcher wrote: a window handle is used again once
// its window has gone, but only by the process that then makes one.
HWND TWin32Instance::PublishedWindow() const {
  const LONG ProcessId = InterlockedCompareExchange(&Shared->ProcessId, 0, 0);
  const auto Window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(
      static_cast<ULONG>(InterlockedCompareExchange(&Shared->Window, 0, 0))));
  DWORD Owner = 0;
  if (!Window || !IsWindow(Window)) return nullptr;
  GetWindowThreadProcessId(Window, &Owner);
  return Owner == static_cast<DWORD>(ProcessId) ? Window : nullptr;
}

void TWin32Instance::Publish(HWND Window) {
  if (!Shared) return;
  InterlockedExchange(&Shared->ProcessId, static_cast<LONG>(GetCurrentProcessId()));
  InterlockedExchange(&Shared->Window,
                      static_cast<LONG>(reinterpret_cast<ULONG_PTR>(Window) & 0xFFFFFFFFu));
}

}  // namespace vcl
