// Copying framebuffer rectangles to the window. Where the visual's pixels are the framebuffer's
// own (32 bits, blue in the lowest byte, least significant byte first), the core draws straight
// into the image the server shares by MIT-SHM, or XPutImage sends from the core's frame; any
// other TrueColor visual (15, 16, 30 bits) takes one conversion pass into an image of its format.
#include "backends/x11/X11ScreenImage.h"

#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "backends/x11/X11Visual.h"

namespace vcl {

bool TX11ScreenImage::Create(int Width, int Height) {
  if (ShmExtension.Opcode && AttachShared(Width, Height)) return true;
  return CreatePlain(Width, Height);
}

bool TX11ScreenImage::CreatePlain(int Width, int Height) {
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
  XImage* Made =
      XCreateImage(Dpy, Visual.Vis, Visual.Depth, ZPixmap, 0, nullptr, Width, Height, 32, 0);
  if (!Made) return false;
  ShmId = shmget(IPC_PRIVATE, static_cast<size_t>(Made->bytes_per_line) * Made->height,
                 IPC_CREAT | 0600);
  void* Address = ShmId < 0 ? reinterpret_cast<void*>(-1) : shmat(ShmId, nullptr, 0);
  if (Address == reinterpret_cast<void*>(-1)) {
    if (ShmId >= 0) shmctl(ShmId, IPC_RMID, nullptr);
    XDestroyImage(Made);
    ShmId = -1;
    return false;
  }
  Made->data = static_cast<char*>(Address);
  Segment = ShmAttach(Dpy, ShmExtension.Opcode, ShmId);
  Image = Made;
  Shared = AttachAsked = true;
  AsIs = Visual.TakesFrameAsIs(*Image);
  return true;
}

// A server on another host or in another IPC namespace cannot attach the segment. It answers
// with an error, which the caller's trap takes, and the segment then has no second user: the
// image goes unshared.
void TX11ScreenImage::TakeAttached() {
  if (!AttachAsked) return;
  AttachAsked = false;
  shmid_ds Info{};
  const bool Attached = shmctl(ShmId, IPC_STAT, &Info) == 0 && Info.shm_nattch >= 2;
  shmctl(ShmId, IPC_RMID, nullptr);  // the segment goes when both sides have let go
  if (Attached) {
    CompletionType = ShmExtension.FirstEvent + ShmCompletion;
    RegisterShmCompletion(Visual.Dpy, CompletionType);
    return;
  }
  const int Width = Image->width, Height = Image->height;
  shmdt(Image->data);
  DropImage();
  CreatePlain(Width, Height);
}

// The image without its pixels, which are the segment's or the frame's, not Xlib's to free.
void TX11ScreenImage::DropImage() {
  Image->data = nullptr;
  XDestroyImage(Image);
  Image = nullptr;
  Segment = 0;
  ShmId = -1;
}

void TX11ScreenImage::Destroy() {
  if (!Image) return;
  if (Shared) {
    ShmDetach(Visual.Dpy, ShmExtension.Opcode, Segment);
    XSync(Visual.Dpy, False);
    shmdt(Image->data);
  }
  DropImage();
  Shared = AsIs = AttachAsked = false;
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
  // A small area (a button's change) goes through the connection, as the copy costs less than a
  // shared put's completion event, which Xlib allocates and a later draw waits for.
  const bool PutShared = Shared && 2 * Area.Width() * Area.Height() > Image->width * Image->height;
  const bool FromFrame = AsIs && !InImage && !PutShared;
  if (!AsIs) {
    if (Shared) AwaitRead();  // the conversion writes into memory the server reads
    ConvertRect(Frame, Area);
  } else if (PutShared && !InImage) {
    AwaitRead();
    CopyRect(Frame, Area);
  }
  Display* Dpy = Visual.Dpy;
  const int X = Area.Left, Y = Area.Top, Width = Area.Width(), Height = Area.Height();
  if (PutShared) {
    ShmPutImage(Dpy, ShmExtension.Opcode, W, Gc, *Image, Segment, X, Y, Width, Height);
    ++PendingPuts;
  } else if (FromFrame) {
    char* const Own = Image->data;
    const int OwnStride = Image->bytes_per_line;
    Image->data = reinterpret_cast<char*>(const_cast<std::uint8_t*>(Frame.Data()));
    Image->bytes_per_line = Frame.Stride;
    XPutImage(Dpy, W, Gc, Image, X, Y, X, Y, Width, Height);
    Image->data = Own;
    Image->bytes_per_line = OwnStride;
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
