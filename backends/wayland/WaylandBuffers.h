// The window's two wl_shm buffers: while the compositor reads one, the core's changes go into
// the other, which first takes what it missed while it was shown.
#pragma once

#include <vector>

#include "backends/wayland/WaylandDamage.h"
#include "backends/wayland/WaylandProtocols.h"
#include "vcl/Framebuffer.h"
#include "vcl/Types.h"

namespace vcl {

class TWaylandBuffers {
 public:
  TWaylandBuffers() = default;
  ~TWaylandBuffers() { Destroy(); }
  TWaylandBuffers(const TWaylandBuffers&) = delete;
  TWaylandBuffers& operator=(const TWaylandBuffers&) = delete;

  // Two buffers of Width x Height pixels in one pool of shared memory; false when the memory
  // cannot be had.
  bool Create(wl_shm* Shm, int Width, int Height);
  void Destroy();
  bool Exists() const { return Memory != nullptr; }

  // Copies Areas of Frame into a buffer the compositor does not hold, with what that buffer
  // missed since it was last shown, and returns it; null while the compositor holds both.
  wl_buffer* Fill(const TFramebuffer& Frame, const std::vector<TRect>& Areas);
  // The compositor is done with the buffer: wl_buffer's release.
  static void Released(void* Data, wl_buffer* Buffer);

 private:
  struct TBuffer {
    wl_buffer* Buffer = nullptr;
    std::uint8_t* Pixels = nullptr;
    bool Held = false;  // attached, and not yet released by the compositor
    TRect Missed;       // what changed since its pixels were last brought up to date
  };
  TBuffer Buffers[2];
  std::uint8_t* Memory = nullptr;
  std::size_t Size = 0;
  int Width = 0, Height = 0, Stride = 0;
};

}  // namespace vcl
