// Copying framebuffer rectangles to the window. Where the visual's pixels are the framebuffer's
// own (32 bits, blue in the lowest byte, least significant byte first), the core draws straight
// into the image the server shares by MIT-SHM, or XPutImage sends from the core's frame; any
// other TrueColor visual (15, 16, 30 bits) takes one conversion pass into an image of its format.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/x11/X11Backend.h"

namespace vcl {

namespace {

// The 8-bit value V as a channel of Bits bits: the high bits, or V's bits repeated to fill more.
unsigned long ScaleChannel(unsigned V, int Bits) {
  if (Bits <= 8) return V >> (8 - Bits);
  unsigned long Wide = V;
  for (int Have = 8; Have < Bits; Have += 8) Wide = (Wide << 8) | V;
  return Wide >> ((Bits + 7) / 8 * 8 - Bits);
}

}  // namespace

void TX11Backend::MakeChannelTables() {
  const unsigned long Masks[3] = {Vis->blue_mask, Vis->green_mask, Vis->red_mask};
  for (int C = 0; C < 3; ++C) {
    const int Shift = Masks[C] ? std::countr_zero(Masks[C]) : 0;
    const int Bits = std::popcount(Masks[C]);
    for (unsigned V = 0; V < 256; ++V) ChannelTable[C][V] = ScaleChannel(V, Bits) << Shift;
  }
}

unsigned long TX11Backend::PixelOf(TColor Color) {
  return ChannelTable[0][GetBValue(Color)] | ChannelTable[1][GetGValue(Color)] |
         ChannelTable[2][GetRValue(Color)];
}

bool TX11Backend::TakesFrameAsIs(const XImage& Image) const {
  return Image.bits_per_pixel == 32 && Image.byte_order == LSBFirst && Vis->blue_mask == 0xFF &&
         Vis->green_mask == 0xFF00 && Vis->red_mask == 0xFF0000;
}

bool TX11Backend::CreateScreenImage(int Width, int Height) {
  if (AttachSharedImage(Width, Height)) {
    Screen.AsIs = TakesFrameAsIs(*Screen.Image);
    return true;
  }
  XImage* Image = XCreateImage(Dpy, Vis, Depth, ZPixmap, 0, nullptr, Width, Height, 32, 0);
  if (!Image) return false;
  Screen.Image = Image;
  Screen.Shared = false;
  Screen.AsIs = TakesFrameAsIs(*Image);
  // Sent from the core's frame as it is, the image needs no pixels of its own.
  if (Screen.AsIs) return true;
  // XDestroyImage frees the pixels with free().
  Image->data = static_cast<char*>(std::calloc(Image->height, Image->bytes_per_line));
  if (!Image->data) {
    XDestroyImage(Image);
    Screen = {};
    return false;
  }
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
    Image->data = nullptr;
    XDestroyImage(Image);
    return false;
  }
  Screen.Image = Image;
  Screen.Shared = true;
  Screen.CompletionType = XShmGetEventBase(Dpy) + ShmCompletion;
  return true;
}

void TX11Backend::DestroyScreenImage() {
  if (!Screen.Image) return;
  if (Screen.Shared) {
    XShmDetach(Dpy, &Screen.Shm);
    XSync(Dpy, False);
    shmdt(Screen.Shm.shmaddr);
  }
  Screen.Image->data = nullptr;
  XDestroyImage(Screen.Image);
  Screen = {};
}

TScreenMemory TX11Backend::ScreenMemory() {
  if (!Screen.Image || !Screen.Shared || !Screen.AsIs) return {};
  return {reinterpret_cast<std::uint8_t*>(Screen.Image->data), Screen.Image->bytes_per_line};
}

// Each shared put ends with a completion event; until it comes, the server may still be reading.
void TX11Backend::AwaitScreenRead() {
  while (Screen.PendingPuts > 0) {
    XEvent Event;
    XIfEvent(Dpy, &Event, IsCompletion, reinterpret_cast<XPointer>(this));
    --Screen.PendingPuts;
  }
}

Bool TX11Backend::IsCompletion(Display*, XEvent* Event, XPointer Self) {
  return Event->type == reinterpret_cast<TX11Backend*>(Self)->Screen.CompletionType;
}

void TX11Backend::Present(const TFramebuffer& Frame, const TRect& Rect) {
  XImage* Image = Screen.Image;
  // Until the first expose the window is not on the screen; that expose asks for all of it.
  if (!Main || !Image || !Exposed) return;
  const TRect Area = Rect.Intersect(
      {0, 0, std::min(Frame.Width, Image->width), std::min(Frame.Height, Image->height)});
  if (Area.IsEmpty()) return;

  ShownFrame = &Frame;
  const bool InImage = Frame.Data() == reinterpret_cast<const std::uint8_t*>(Image->data);
  if (Screen.Shared && !InImage) {
    AwaitScreenRead();  // the copy below writes into memory the server reads
    if (Screen.AsIs)
      CopyRect(Frame, Area);
    else
      ConvertRect(Frame, Area);
  } else if (!Screen.Shared && !Screen.AsIs) {
    ConvertRect(Frame, Area);
  }
  const int X = Area.Left, Y = Area.Top, Width = Area.Width(), Height = Area.Height();
  if (Screen.Shared) {
    XShmPutImage(Dpy, Main, Gc, Image, X, Y, X, Y, Width, Height, True);
    ++Screen.PendingPuts;
  } else if (Screen.AsIs) {
    Image->data = reinterpret_cast<char*>(const_cast<std::uint8_t*>(Frame.Data()));
    Image->bytes_per_line = Frame.Stride;
    XPutImage(Dpy, Main, Gc, Image, X, Y, X, Y, Width, Height);
    Image->data = nullptr;
  } else {
    XPutImage(Dpy, Main, Gc, Image, X, Y, X, Y, Width, Height);
  }
  XFlush(Dpy);
  // What went to the server, for the tests that check no event copies the whole frame.
  if (TracePresent) std::fprintf(stderr, "veltrix: present %d %d %d %d\n", X, Y, Width, Height);
}

// Puts a rectangle back on the window as it was last presented, without asking the core.
void TX11Backend::PutScreenImage(const TRect& Area) {
  if (ShownFrame) Present(*ShownFrame, Area);
}

void TX11Backend::CopyRect(const TFramebuffer& Frame, const TRect& Area) {
  XImage* Image = Screen.Image;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y)
    std::memcpy(Image->data + static_cast<size_t>(Y) * Image->bytes_per_line +
                    static_cast<size_t>(Area.Left) * TFramebuffer::PixelBytes,
                Frame.At(Area.Left, Y),
                static_cast<size_t>(Area.Width()) * TFramebuffer::PixelBytes);
}

// Blue, green, red bytes to pixel values of the visual's format, in the image's byte order.
void TX11Backend::ConvertRect(const TFramebuffer& Frame, const TRect& Area) {
  XImage* Image = Screen.Image;
  const int Bytes = Image->bits_per_pixel / 8;
  const bool MsbFirst = Image->byte_order == MSBFirst;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    const std::uint8_t* Src = Frame.At(Area.Left, Y);
    auto* Dst = reinterpret_cast<std::uint8_t*>(Image->data) +
                static_cast<size_t>(Y) * Image->bytes_per_line +
                static_cast<size_t>(Area.Left) * Bytes;
    for (int X = Area.Left; X < Area.Right; ++X, Src += TFramebuffer::PixelBytes, Dst += Bytes) {
      const unsigned long Pixel =
          ChannelTable[0][Src[0]] | ChannelTable[1][Src[1]] | ChannelTable[2][Src[2]];
      for (int B = 0; B < Bytes; ++B)
        Dst[MsbFirst ? Bytes - 1 - B : B] = static_cast<std::uint8_t>(Pixel >> (8 * B));
    }
  }
}

}  // namespace vcl
