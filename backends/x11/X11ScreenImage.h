// The window's pixels in the visual's format, made once; shared with the server by MIT-SHM when
// it can attach the segment, with a completion event for each shared put (a large one: a small
// area goes through the connection).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "backends/x11/X11Requests.h"
#include "vcl/Framebuffer.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TX11Visual;

class TX11ScreenImage {
 public:
  // Shm: the MIT-SHM extension's codes, Opcode 0 where the server has none.
  TX11ScreenImage(const TX11Visual& Visual, TX11Extension Shm)
      : Visual(Visual), ShmExtension(Shm) {}
  ~TX11ScreenImage() { Destroy(); }
  TX11ScreenImage(const TX11ScreenImage&) = delete;
  TX11ScreenImage& operator=(const TX11ScreenImage&) = delete;

  // False when no image of that size can be made. Where the server may share it, the segment's
  // attachment is asked for and not waited for: TakeAttached settles it once the server has
  // answered the requests so far (an XSync), so that its round trip serves others too.
  bool Create(int Width, int Height);
  void TakeAttached();
  void Destroy();
  bool Exists() const { return Image != nullptr; }

  // The shared pixels the core may draw into, where they are the framebuffer's own format.
  TScreenMemory Memory() const;
  // Puts Rect of Frame, as far as the image reaches, on the window W; returns what it put.
  TRect Put(Window W, GC Gc, const TFramebuffer& Frame, const TRect& Rect);
  // Returns once the server has read every shared put so far.
  void AwaitRead();
  // True for the completion event of a shared put, which is then taken as read.
  bool TakeCompletion(const XEvent& Event);

 private:
  bool AttachShared(int Width, int Height);
  bool CreatePlain(int Width, int Height);
  void DropImage();
  void FreeShared();
  static Bool IsCompletion(Display* Dpy, XEvent* Event, XPointer Self);
  void CopyRect(const TFramebuffer& Frame, const TRect& Area);
  void ConvertRect(const TFramebuffer& Frame, const TRect& Area);

  const TX11Visual& Visual;
  // An image that takes the frame as it is (AsIs) and is not shared has no pixels of its own:
  // each put sends the core's frame.
  XImage* Image = nullptr;
  const TX11Extension ShmExtension;
  XID Segment = 0;  // the server's name for the segment
  int ShmId = -1;
  bool Shared = false;
  bool AttachAsked = false;  // Shared, once the server has said whether it attached
  bool AsIs = false;
  int CompletionType = 0;  // the event type of a finished shared put
  int PendingPuts = 0;     // shared puts whose completion has not come yet
};

}  // namespace vcl
