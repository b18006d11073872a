// One launcher per disc. The first launcher of a folder makes a mapping named after the folder in
// the session's namespace and writes its window into it; a later one finds the mapping there,
// lets the first take the foreground and asks it to the front. The system removes the mapping
// with the last process that holds it, so a launcher that crashed leaves no claim behind.
#pragma once

#include <string>

#include "backends/win32/Win32Api.h"

namespace vcl {

class TWin32Instance {
 public:
  // What a later launcher posts to the first one's window.
  static constexpr UINT kToFront = WM_APP + 1;

  TWin32Instance() = default;
  ~TWin32Instance();
  TWin32Instance(const TWin32Instance&) = delete;
  TWin32Instance& operator=(const TWin32Instance&) = delete;

  // TBackend::HandOverToRunning. The first launcher may still be opening its window: a later one
  // waits for it a few seconds, and opens its own where none comes.
  bool HandOver(const std::string& Folder);
  // The window a later launcher brings to the front; null once it has closed.
  void Publish(HWND Window);

 private:
  // As the mapping holds it, the same for 32- and 64-bit processes: window handles fit in 32
  // bits.
  struct TShared {
    volatile LONG ProcessId;
    volatile LONG Window;
  };
  HWND PublishedWindow() const;

  HANDLE Mapping = nullptr;
  TShared* Shared = nullptr;
};

}  // namespace vcl
