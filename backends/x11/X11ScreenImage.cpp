// Copying framebuffer rectangles to the window. Where the visual's pixels are the framebuffer's
// own (32 bits, blue in the lowest byte, least significant byte first), the core draws straight
// into the image the server shares by MIT-SHM, or XPutImage sends from the core's frame; any
// other TrueColor visual (15, 16, 30 bits) takes one conversion pass into an image of its format.
#include "backends/x11/X11ScreenImage.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "backends/x11/X11ErrorTrap.h"
#include "backends/x11/X11Visual.h"

namespace vcl {

bool TX11ScreenImage::Create(int Width, int Height) {
  if (AttachShared(Width, Height)) {
    AsIs = Visual.TakesFrameAsIs(*Image);
    return true;
  }
  Image =
      XCreateImage(Visual.Dpy, Visual.Vis, Visual.Depth, ZPixmap, 0, nullptr, Width, Height, 32, 0);
  if (!Image) return false;
  Shared = false;
  AsIs = Visual.TakesFrameAsIs(*Image);
  // Sent from the core's frame as it is, the image needs no pixels of its own.
  if (AsIs) return true;
  // XDestroyImage frees the pixels with free().
  Image->data = static_cast<char*>(std::calloc(Image->height, Image->bytes_per_line));
  if (!Image->data) {
    XDestroyImage(Image);
    Image = nullptr;
    AsIs = false;
    return false;
  }
  return true;
}

bool TX11ScreenImage::AttachShared(int Width, int Height) {
  Display* Dpy = Visual.Dpy;
  if (!XShmQueryExtension(Dpy)) return false;
  XImage* Made =
      XShmCreateImage(Dpy, Visual.Vis, Visual.Depth, ZPixmap, nullptr, &Shm, Width, Height);
  if (!Made) return false;
  Shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(Made->bytes_per_line) * Made->height,
                     IPC_CREAT | 0600);
  void* Address = Shm.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(Shm.shmid, nullptr, 0);
  if (Address == reinterpret_cast<void*>(-1)) {
    if (Shm.shmid >= 0) shmctl(Shm.shmid, IPC_RMID, nullptr);
    XDestroyImage(Made);
    Shm = {};
    return false;
  }
  Shm.shmaddr = Made->data = static_cast<char*>(Address);
  Shm.readOnly = True;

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
    Made->data = nullptr;
    XDestroyImage(Made);
    Shm = {};
    return false;
  }
  Image = Made;
  Shared = true;
  CompletionType = XShmGetEventBase(Dpy) + ShmCompletion;
  return true;
}

void TX11ScreenImage::Destroy() {
  if (!Image) return;
  if (Shared) {
    XShmDetach(Visual.Dpy, &Shm);
    XSync(Visual.Dpy, False);
    shmdt(Shm.shmaddr);
  }
  Image->data = nullptr;
  XDestroyImage(Image);
  Image = nullptr;
  Shm = {};
  Shared = AsIs = false;
  CompletionType = PendingPuts = 0;
}

TScreenMemory TX11ScreenImage::Memory() const {
  if (!Image || !Shared || !AsIs) return {};
  return {reinterpret_cast<std::uint8_t*>(Image->data), Image->bytes_per_line};
}

// Each shared put ends with a completion event; until it comes, the server may still be reading.
void TX11ScreenImage::AwaitRead() {
  while (PendingPuts > 0) {
    XEvent Event;
    XIfEvent(Visual.Dpy, &Event, IsCompletion, reinterpret_cast<XPointer>(this));
    --PendingPuts;
  }
}

Bool TX11ScreenImage::IsCompletion(Display*, XEvent* Event, XPointer Self) {
  return Event->type == reinterpret_cast<TX11ScreenImage*>(Self)->CompletionType;
}

bool TX11ScreenImage::TakeCompletion(const XEvent& Event) {
  if (!Shared || Event.type != CompletionType) return false;
  if (PendingPuts > 0) --PendingPuts;
  return true;
}

TRect TX11ScreenImage::Put(Window W, GC Gc, const TFramebuffer& Frame, const TRect& Rect) {
  if (!Image) return {};
  const TRect Area = Rect.Intersect(
      {0, 0, std::min(Frame.Width, Image->width), std::min(Frame.Height, Image->height)});
  if (Area.IsEmpty()) return {};

  const bool InImage = Frame.Data() == reinterpret_cast<const std::uint8_t*>(Image->data);
  if (Shared && !InImage) {
    AwaitRead();  // the copy below writes into memory the server reads
    if (AsIs)
      CopyRect(Frame, Area);
    else
      ConvertRect(Frame, Area);
  } else if (!Shared && !AsIs) {
    ConvertRect(Frame, Area);
  }
  Display* Dpy = Visual.Dpy;
  const int X = Area.Left, Y = Area.Top, Width = Area.Width(), Height = Area.Height();
  if (Shared) {
    XShmPutImage(Dpy, W, Gc, Image, X, Y, X, Y, Width, Height, True);
    ++PendingPuts;
  } else if (AsIs) {
    Image->data = reinterpret_cast<char*>(const_cast<std::uint8_t*>(Frame.Data()));
    Image->bytes_per_line = Frame.Stride;
    XPutImage(Dpy, W, Gc, Image, X, Y, X, Y, Width, Height);
    Image->data = nullptr;
  } else {
    XPutImage(Dpy, W, Gc, Image, X, Y, X, Y, Width, Height);
  }
  XFlush(Dpy);
  return Area;
}

void TX11ScreenImage::CopyRect(const TFramebuffer& Frame, const TRect& Area) {
  for (int Y = Area.Top; Y < Area.Bottom; ++Y)
    std::memcpy(Image->data + static_cast<size_t>(Y) * Image->bytes_per_line +
                    static_cast<size_t>(Area.Left) * TFramebuffer::PixelBytes,
                Frame.At(Area.Left, Y),
                static_cast<size_t>(Area.Width()) * TFramebuffer::PixelBytes);
}

// Blue, green, red bytes to pixel values of the visual's format, in the image's byte order.
void TX11ScreenImage::ConvertRect(const TFramebuffer& Frame, const TRect& Area) {
  const int Bytes = Image->bits_per_pixel / 8;
  const bool MsbFirst = Image->byte_order == MSBFirst;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    const std::uint8_t* Src = Frame.At(Area.Left, Y);
    auto* Dst = reinterpret_cast<std::uint8_t*>(Image->data) +
                static_cast<size_t>(Y) * Image->bytes_per_line +
                static_cast<size_t>(Area.Left) * Bytes;
    for (int X = Area.Left; X < Area.Right; ++X, Src += TFramebuffer::PixelBytes, Dst += Bytes) {
      const unsigned long Pixel = Visual.PixelOf(Src[0], Src[1], Src[2]);
      for (int B = 0; B < Bytes; ++B)
        Dst[MsbFirst ? Bytes - 1 - B : B] = static_cast<std::uint8_t>(Pixel >> (8 * B));
    }
  }
}

}  // namespace vcl
