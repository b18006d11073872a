// Which window system the Linux launcher opens its window on. VELTRIX_WINDOW_SYSTEM=wayland or
// x11 forces one; otherwise a Wayland compositor named by WAYLAND_DISPLAY (or WAYLAND_SOCKET)
// is taken where it offers what the window needs, and X11 (DISPLAY) is taken else.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/x11/X11Connect.h"
#ifdef VELTRIX_WAYLAND
#include "backends/wayland/WaylandConnect.h"
#endif

namespace vcl {

namespace {

bool IsSet(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value && *Value;
}

}  // namespace

std::unique_ptr<TBackend> CreateBackend(std::string& Error) {
  const char* Forced = std::getenv("VELTRIX_WINDOW_SYSTEM");
  const bool Wayland = Forced && std::strcmp(Forced, "wayland") == 0;
  const bool X11 = Forced && std::strcmp(Forced, "x11") == 0;
  if (Forced && *Forced && !Wayland && !X11) {
    Error = "VELTRIX_WINDOW_SYSTEM is '" + std::string(Forced) + "': wayland or x11";
    return nullptr;
  }
  if (Wayland || (!X11 && (IsSet("WAYLAND_DISPLAY") || IsSet("WAYLAND_SOCKET")))) {
#ifdef VELTRIX_WAYLAND
    std::string Why;
    if (std::unique_ptr<TBackend> Backend = ConnectWayland(Why)) return Backend;
#else
    std::string Why = "this launcher is built without Wayland";
#endif
    if (Wayland) {
      Error = "Wayland: " + Why;
      return nullptr;
    }
    std::fprintf(stderr, "veltrix: Wayland: %s; trying X11\n", Why.c_str());
  }
  return ConnectX11(Error);
}

}  // namespace vcl
