// The Wayland libraries, loaded when the launcher first tries a Wayland compositor.
#include "backends/wayland/WaylandLibrary.h"

#include <string>

namespace vcl {

namespace {

TWaylandLibraries Libraries;
bool Loaded = false;

// The library's handle, or null with dlerror's reason in Error.
void* Open(const char* Name, std::string& Error) {
  void* Handle = dlopen(Name, RTLD_NOW | RTLD_LOCAL);
  if (!Handle) {
    const char* Why = dlerror();
    Error = Why ? Why : std::string("cannot load ") + Name;
  }
  return Handle;
}

}  // namespace

bool LoadWaylandLibraries(std::string& Error) {
  if (Loaded) return true;
  void* Client = Open("libwayland-client.so.0", Error);
  if (!Client) return false;
  // wl_proxy_marshal_flags came with libwayland 1.20: an older library is missing it.
  if (!Libraries.Client.Load(Client)) {
    Error = "libwayland-client.so.0 is older than 1.20";
    return false;
  }
  void* Xkb = Open("libxkbcommon.so.0", Error);
  if (!Xkb) return false;
  if (!Libraries.Xkb.Load(Xkb)) {
    Error = "libxkbcommon.so.0 lacks a function the keyboard needs";
    return false;
  }
  std::string CursorError;
  if (void* Cursor = Open("libwayland-cursor.so.0", CursorError))
    Libraries.HasCursor = Libraries.Cursor.Load(Cursor);
  Loaded = true;
  return true;
}

const TWaylandLibraries& WaylandLibraries() { return Libraries; }

}  // namespace vcl
