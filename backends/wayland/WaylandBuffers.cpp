// The window's shared-memory buffers.
#include "backends/wayland/WaylandBuffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vcl {

namespace {

// A file of Size bytes in memory only: memfd_create where the kernel has it (called by number:
// the C library of the oldest systems the launcher runs on has no wrapper), else an unlinked file
// in the session's runtime folder.
int SharedMemoryFile(std::size_t Size) {
#ifdef SYS_memfd_create
  int Fd = static_cast<int>(syscall(SYS_memfd_create, "veltrix", 1u /* MFD_CLOEXEC */));
#else
  int Fd = -1;
#endif
  // Also taken when the numbered call itself fails, as on a kernel that lacks it.
  if (Fd < 0) {
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string Name = std::string(Runtime && *Runtime ? Runtime : "/tmp") + "/veltrix-XXXXXX";
    Fd = mkostemp(Name.data(), O_CLOEXEC);
    if (Fd < 0) return -1;
    // The name goes at once; the open descriptor, and later the mapping, keep the contents alive.
    unlink(Name.c_str());
  }
  // A new file has no length, and touching mapped pages past a file's end raises SIGBUS, so the
  // size is set before the caller maps it.
  if (ftruncate(Fd, static_cast<off_t>(Size)) < 0) {
    close(Fd);
    return -1;
  }
  return Fd;
}

const wl_buffer_listener kBufferListener = {
    [](void* Data, wl_buffer* Buffer) { TWaylandBuffers::Released(Data, Buffer); }};

}  // namespace

bool TWaylandBuffers::Create(wl_shm* Shm, int NewWidth, int NewHeight) {
  // Comes before Size is overwritten, since Destroy unmaps with the old one. It also leaves
  // Exists() false if a later step fails.
  Destroy();
  Width = NewWidth;
  Height = NewHeight;
  Stride = Width * TFramebuffer::PixelBytes;
  // At 800 x 600 and 4 bytes a pixel, Stride is 3200, One 1920000 and Size 3840000; the second
  // buffer starts at byte 1920000.
  const std::size_t One = static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height);
  Size = 2 * One;
  if (One == 0) return false;
  const int Fd = SharedMemoryFile(Size);
  if (Fd < 0) return false;
  void* Mapped = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  if (Mapped == MAP_FAILED) {
    close(Fd);
    return false;
  }
  Memory = static_cast<std::uint8_t*>(Mapped);
  wl_shm_pool* Pool = wl_shm_create_pool(Shm, Fd, static_cast<std::int32_t>(Size));
  for (int I = 0; I < 2; ++I) {
    TBuffer& B = Buffers[I];
    B.Pixels = Memory + I * One;
    // XRGB8888 is the core's BGRX in memory, rows top-down.
    B.Buffer = wl_shm_pool_create_buffer(Pool, static_cast<std::int32_t>(I * One), Width, Height,
                                         Stride, WL_SHM_FORMAT_XRGB8888);
    B.Held = false;
    // Nothing is drawn in the new memory yet, so the first Fill of each buffer copies the whole
    // frame, whatever Areas says.
    B.Missed = {0, 0, Width, Height};
    wl_buffer_add_listener(B.Buffer, &kBufferListener, this);
  }
  wl_shm_pool_destroy(Pool);  // the buffers keep the memory
  close(Fd);
  return true;
}

void TWaylandBuffers::Destroy() {
  for (TBuffer& B : Buffers) {
    if (B.Buffer) wl_buffer_destroy(B.Buffer);
    B = {};
  }
  if (Memory) munmap(Memory, Size);
  Memory = nullptr;
}

void TWaylandBuffers::Released(void* Data, wl_buffer* Buffer) {
  for (TBuffer& B : static_cast<TWaylandBuffers*>(Data)->Buffers)
    if (B.Buffer == Buffer) B.Held = false;
}

wl_buffer* TWaylandBuffers::Fill(const TFramebuffer& Frame, const std::vector<TRect>& Areas) {
  TBuffer* Free = !Buffers[0].Held ? &Buffers[0] : !Buffers[1].Held ? &Buffers[1] : nullptr;
  // Areas are not recorded in this case: the caller has to keep them and offer them again.
  if (!Free || !Memory) return nullptr;
  TBuffer& Other = Free == &Buffers[0] ? Buffers[1] : Buffers[0];
  // Frame and buffers can differ in size; copying stays within what both have.
  const TRect Whole{0, 0, std::min(Width, Frame.Width), std::min(Height, Frame.Height)};
  const auto CopyIn = [&](const TRect& Area) {
    const TRect Copy = Area.Intersect(Whole);
    const std::size_t RowBytes = static_cast<std::size_t>(Copy.Width()) * TFramebuffer::PixelBytes;
    for (int Y = Copy.Top; Y < Copy.Bottom && RowBytes; ++Y)
      std::memcpy(Free->Pixels + Y * Stride + Copy.Left * TFramebuffer::PixelBytes,
                  Frame.At(Copy.Left, Y), RowBytes);
  };
  CopyIn(Free->Missed);
  for (const TRect& Area : Areas) {
    if (Free->Missed.Intersect(Area) != Area) CopyIn(Area);
    // Missed is one bounding rectangle, so it may cover more than changed; that costs some copying
    // but loses nothing.
    Other.Missed = Other.Missed.Union(Area);
  }
  Free->Missed = {};
  // Released clears this, and the compositor releases what was attached and committed, so the
  // caller has to commit the buffer it gets.
  Free->Held = true;
  return Free->Buffer;
}

void AddDamage(std::vector<TRect>& Damage, const TRect& Area) {
  constexpr std::size_t kMostRectangles = 4;
  TRect Merged = Area;
  for (auto It = Damage.begin(); It != Damage.end();) {
    // With {0,0,10,10} and {50,50,60,60} listed, adding {5,5,20,20} takes the first out and
    // appends {0,0,20,20}; the second stays.
    if (It->Intersect(Merged).IsEmpty()) {
      ++It;
    } else {
      Merged = Merged.Union(*It);
      It = Damage.erase(It);
    }
  }
  Damage.push_back(Merged);
  if (Damage.size() <= kMostRectangles) return;
  TRect All;
  for (const TRect& R : Damage) All = All.Union(R);
  Damage.assign(1, All);
}

}  // namespace vcl
