// Copying framebuffer rectangles to the window through one image in the visual's format, made
// once per window and shared with the server by MIT-SHM where it can be.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "vcl/backend/x11/X11Backend.h"

namespace vcl {

bool TX11Backend::CreateScreenImage(int Width, int Height) {
  if (AttachSharedImage(Width, Height)) return true;
  XImage* Image = XCreateImage(Dpy, Vis, Depth, ZPixmap, 0, nullptr, Width, Height, 32, 0);
  if (!Image) return false;
  // XDestroyImage frees the pixels with free().
  Image->data = static_cast<char*>(std::calloc(Image->height, Image->bytes_per_line));
  if (!Image->data) {
    XDestroyImage(Image);
    return false;
  }
  Screen.Image = Image;
  Screen.Shared = false;
  return true;
}

bool TX11Backend::AttachSharedImage(int Width, int Height) {
  if (!XShmQueryExtension(Dpy)) return false;
  XShmSegmentInfo& Shm = Screen.Shm;
  XImage* Image = XShmCreateImage(Dpy, Vis, Depth, ZPixmap, nullptr, &Shm, Width, Height);
  if (!Image) return false;
  Shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(Image->bytes_per_line) * Image->height,
                     IPC_CREAT | 0600);
  void* Address = Shm.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(Shm.shmid, nullptr, 0);
  if (Address == reinterpret_cast<void*>(-1)) {
    if (Shm.shmid >= 0) shmctl(Shm.shmid, IPC_RMID, nullptr);
    XDestroyImage(Image);
    return false;
  }
  Shm.shmaddr = Image->data = static_cast<char*>(Address);
  Shm.readOnly = False;

  // A server on another host or in another IPC namespace cannot attach the segment. It answers
  // with an error, ignored here, and the segment then has no second user.
  {
    TXErrorTrap Trap(Dpy);
    XShmAttach(Dpy, &Shm);
  }
  shmid_ds Info{};
  const bool Attached = shmctl(Shm.shmid, IPC_STAT, &Info) == 0 && Info.shm_nattch >= 2;
  shmctl(Shm.shmid, IPC_RMID, nullptr);  // the segment goes when both sides have let go

  if (!Attached) {
    shmdt(Address);
    Image->data = nullptr;
    XDestroyImage(Image);
    return false;
  }
  Screen.Image = Image;
  Screen.Shared = true;
  return true;
}

void TX11Backend::DestroyScreenImage() {
  if (!Screen.Image) return;
  if (Screen.Shared) {
    XShmDetach(Dpy, &Screen.Shm);
    XSync(Dpy, False);
    shmdt(Screen.Shm.shmaddr);
    Screen.Image->data = nullptr;
  }
  XDestroyImage(Screen.Image);
  Screen = {};
}

void TX11Backend::Present(const TFramebuffer& Frame, const TRect& Rect) {
  XImage* Image = Screen.Image;
  if (!Main || !Image) return;
  const TRect Area = Rect.Intersect(
      {0, 0, std::min(Frame.Width, Image->width), std::min(Frame.Height, Image->height)});
  if (Area.IsEmpty()) return;

  ConvertRect(Frame, Area);
  PutScreenImage(Area);
  // What went to the server, for the tests that check no event copies the whole frame.
  if (TracePresent)
    std::fprintf(stderr, "veltrix: present %d %d %d %d\n", Area.Left, Area.Top, Area.Width(),
                 Area.Height());
}

// Copies a rectangle of the screen image, as it was last presented, to the window.
void TX11Backend::PutScreenImage(const TRect& Rect) {
  XImage* Image = Screen.Image;
  if (!Main || !Image) return;
  const TRect Area = Rect.Intersect({0, 0, Image->width, Image->height});
  if (Area.IsEmpty()) return;
  const int X = Area.Left, Y = Area.Top, Width = Area.Width(), Height = Area.Height();
  if (Screen.Shared) {
    XShmPutImage(Dpy, Main, Gc, Image, X, Y, X, Y, Width, Height, False);
    // The next conversion writes into memory the server reads: wait until it has.
    XSync(Dpy, False);
  } else {
    XPutImage(Dpy, Main, Gc, Image, X, Y, X, Y, Width, Height);
    XFlush(Dpy);
  }
}

// Blue, green, red bytes to pixel values of 24 or 32 bits, in the image's byte order.
void TX11Backend::ConvertRect(const TFramebuffer& Frame, const TRect& Area) {
  XImage* Image = Screen.Image;
  const int Bytes = Image->bits_per_pixel / 8;
  const bool MsbFirst = Image->byte_order == MSBFirst;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    const std::uint8_t* Src = Frame.At(Area.Left, Y);
    auto* Dst = reinterpret_cast<std::uint8_t*>(Image->data) +
                static_cast<size_t>(Y) * Image->bytes_per_line +
                static_cast<size_t>(Area.Left) * Bytes;
    for (int X = Area.Left; X < Area.Right; ++X, Src += 3, Dst += Bytes) {
      const unsigned long Pixel = (static_cast<unsigned long>(Src[2]) << RedShift) |
                                  (static_cast<unsigned long>(Src[1]) << GreenShift) |
                                  (static_cast<unsigned long>(Src[0]) << BlueShift);
      for (int B = 0; B < Bytes; ++B)
        Dst[MsbFirst ? Bytes - 1 - B : B] = static_cast<std::uint8_t>(Pixel >> (8 * B));
    }
  }
}

}  // namespace vcl
