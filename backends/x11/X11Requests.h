// Requests whose replies are gathered in one round trip, and the few extension requests the
// backend makes (RandR, Xinerama, MIT-SHM), written here: each extension library would cost the
// start its loading and a round trip or more of its own before the window could map.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

// Queues requests with replies; each reply is taken as it comes by an Xlib async handler, so that
// all of them, and any request made meanwhile that waits for its own reply (XInternAtoms, say),
// are answered in a single round trip.
class TX11Batch {
 public:
  explicit TX11Batch(Display* Dpy);
  ~TX11Batch();
  TX11Batch(const TX11Batch&) = delete;
  TX11Batch& operator=(const TX11Batch&) = delete;

  // Each queues one request and returns the slot of its reply.
  int QueryExtension(const char* Name);
  int GetProperty(Window W, Atom Property, Atom Type, long Longs);
  int InternAtom(const std::string& Name);
  // Request Minor of the extension of major opcode Opcode, with Fields after its 4-byte header.
  int Extension(int Opcode, int Minor, const void* Fields, int FieldBytes);

  // The reply of Slot as the server sent it, its 32-byte header first: empty where the server
  // answered with an error. Waits for every reply still out.
  const std::vector<std::uint8_t>& Reply(int Slot);

  struct TState;

 private:
  int Queued();
  std::unique_ptr<TState> State;
};

// The atom of an InternAtom reply; None where the server answered with an error.
Atom AtomOf(const std::vector<std::uint8_t>& Reply);

// An extension's codes from its QueryExtension reply; Opcode 0 where the server has none.
struct TX11Extension {
  int Opcode = 0;
  int FirstEvent = 0;

  static TX11Extension Of(const std::vector<std::uint8_t>& Reply);
};

// A request without reply: Minor of the extension Opcode, with Fields after its 4-byte header.
void SendExtensionRequest(Display* Dpy, int Opcode, int Minor, const void* Fields, int FieldBytes);

// MIT-SHM: the segment ShmId attached (read-only for the server) under the id returned, put from
// it, and let go. A put's completion event comes as an XEvent of its type once
// RegisterShmCompletion has run.
XID ShmAttach(Display* Dpy, int Opcode, int ShmId);
void ShmDetach(Display* Dpy, int Opcode, XID Segment);
void ShmPutImage(Display* Dpy, int Opcode, Drawable D, GC Gc, const XImage& Image, XID Segment,
                 int X, int Y, int Width, int Height);
void RegisterShmCompletion(Display* Dpy, int EventType);

}  // namespace vcl
