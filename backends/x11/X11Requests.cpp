// Batched replies and the extension requests, on Xlib's own request buffer.
#include "backends/x11/X11Requests.h"

#include <X11/Xlibint.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shmproto.h>

#include <cstring>

namespace vcl {

namespace {

// Xlib's SyncHandle: in synchronous mode (XSynchronize), each request waits for its answer.
void Synced(Display* Dpy) {
  if (Dpy->synchandler) (*Dpy->synchandler)(Dpy);
}

}  // namespace

struct TX11Batch::TState {
  struct TSlot {
    unsigned long Request;  // its sequence number
    bool Answered;
    std::vector<std::uint8_t> Reply;
  };
  Display* Dpy;
  _XAsyncHandler Async{};
  std::vector<TSlot> Slots;
  int Unanswered = 0;

  // Takes the reply (or error) of a queued request; the rest go on to Xlib.
  static Bool Take(Display* Dpy, xReply* Rep, char* Buf, int Len, XPointer Data) {
    auto& State = *reinterpret_cast<TState*>(Data);
    for (TSlot& Slot : State.Slots) {
      if (Slot.Answered || Slot.Request != Dpy->last_request_read) continue;
      Slot.Answered = true;
      --State.Unanswered;
      if (Rep->generic.type != X_Reply) return True;  // an error: the reply stays empty
      const int Extra = static_cast<int>(Rep->generic.length);
      Slot.Reply.resize(SIZEOF(xReply) + 4 * static_cast<std::size_t>(Extra));
      auto* To = reinterpret_cast<char*>(Slot.Reply.data());
      const char* From = Extra ? _XGetAsyncReply(Dpy, To, Rep, Buf, Len, Extra, True)
                               : reinterpret_cast<const char*>(Rep);
      if (From != To) std::memcpy(To, From, Slot.Reply.size());
      return True;
    }
    return False;
  }
};

TX11Batch::TX11Batch(Display* Dpy) : State(std::make_unique<TState>()) {
  State->Dpy = Dpy;
  State->Async.handler = TState::Take;
  State->Async.data = reinterpret_cast<XPointer>(State.get());
  LockDisplay(Dpy);
  State->Async.next = Dpy->async_handlers;
  Dpy->async_handlers = &State->Async;
  UnlockDisplay(Dpy);
}

TX11Batch::~TX11Batch() {
  Display* Dpy = State->Dpy;
  if (State->Unanswered > 0) XSync(Dpy, False);
  LockDisplay(Dpy);
  DeqAsyncHandler(Dpy, &State->Async);
  UnlockDisplay(Dpy);
}

// Called with the display locked, right after the request went into the buffer.
int TX11Batch::Queued() {
  State->Slots.push_back({State->Dpy->request, false, {}});
  ++State->Unanswered;
  return static_cast<int>(State->Slots.size()) - 1;
}

int TX11Batch::QueryExtension(const char* Name) {
  Display* const dpy = State->Dpy;  // the name Xlib's request macros use
  Display* const Dpy = dpy;
  const auto Bytes = static_cast<long>(std::strlen(Name));
  LockDisplay(Dpy);
  xQueryExtensionReq* Req;
  GetReq(QueryExtension, Req);
  Req->nbytes = static_cast<CARD16>(Bytes);
  Req->length += static_cast<CARD16>((Bytes + 3) >> 2);
  Data(Dpy, Name, Bytes);
  const int Slot = Queued();
  UnlockDisplay(Dpy);
  Synced(Dpy);
  return Slot;
}

int TX11Batch::GetProperty(Window W, Atom Property, Atom Type, long Longs) {
  Display* const dpy = State->Dpy;  // the name Xlib's request macros use
  Display* const Dpy = dpy;
  LockDisplay(Dpy);
  xGetPropertyReq* Req;
  GetReq(GetProperty, Req);
  Req->window = static_cast<CARD32>(W);
  Req->property = static_cast<CARD32>(Property);
  Req->type = static_cast<CARD32>(Type);
  Req->c_delete = False;
  Req->longOffset = 0;
  Req->longLength = static_cast<CARD32>(Longs);
  const int Slot = Queued();
  UnlockDisplay(Dpy);
  Synced(Dpy);
  return Slot;
}

int TX11Batch::InternAtom(const std::string& Name) {
  Display* const dpy = State->Dpy;  // the name Xlib's request macros use
  Display* const Dpy = dpy;
  const auto Bytes = static_cast<long>(Name.size());
  LockDisplay(Dpy);
  xInternAtomReq* Req;
  GetReq(InternAtom, Req);
  Req->onlyIfExists = False;
  Req->nbytes = static_cast<CARD16>(Bytes);
  Req->length += static_cast<CARD16>((Bytes + 3) >> 2);
  Data(Dpy, Name.data(), Bytes);
  const int Slot = Queued();
  UnlockDisplay(Dpy);
  Synced(Dpy);
  return Slot;
}

int TX11Batch::Extension(int Opcode, int Minor, const void* Fields, int FieldBytes) {
  Display* Dpy = State->Dpy;
  SendExtensionRequest(Dpy, Opcode, Minor, Fields, FieldBytes);
  LockDisplay(Dpy);
  const int Slot = Queued();
  UnlockDisplay(Dpy);
  return Slot;
}

const std::vector<std::uint8_t>& TX11Batch::Reply(int Slot) {
  if (State->Unanswered > 0) XSync(State->Dpy, False);
  return State->Slots[static_cast<std::size_t>(Slot)].Reply;
}

Atom AtomOf(const std::vector<std::uint8_t>& Reply) {
  xInternAtomReply Rep{};
  if (Reply.size() < sizeof Rep) return None;
  std::memcpy(&Rep, Reply.data(), sizeof Rep);
  return Rep.atom;
}

TX11Extension TX11Extension::Of(const std::vector<std::uint8_t>& Reply) {
  xQueryExtensionReply Rep{};
  if (Reply.size() < sizeof Rep) return {};
  std::memcpy(&Rep, Reply.data(), sizeof Rep);
  if (!Rep.present) return {};
  return {Rep.major_opcode, Rep.first_event};
}

void SendExtensionRequest(Display* Dpy, int Opcode, int Minor, const void* Fields, int FieldBytes) {
  LockDisplay(Dpy);
  auto* Req = static_cast<xReq*>(
      _XGetRequest(Dpy, static_cast<CARD8>(Opcode), static_cast<size_t>(4 + FieldBytes)));
  Req->data = static_cast<CARD8>(Minor);
  if (FieldBytes > 0) std::memcpy(Req + 1, Fields, static_cast<size_t>(FieldBytes));
  UnlockDisplay(Dpy);
  Synced(Dpy);
}

XID ShmAttach(Display* Dpy, int Opcode, int ShmId) {
  // Under the display's lock, as Xlib's own requests take their ids: the lock makes the next.
  LockDisplay(Dpy);
  const XID Segment = XAllocID(Dpy);
  auto* Req =
      static_cast<xShmAttachReq*>(_XGetRequest(Dpy, static_cast<CARD8>(Opcode), sz_xShmAttachReq));
  Req->shmReqType = X_ShmAttach;
  Req->shmseg = static_cast<CARD32>(Segment);
  Req->shmid = static_cast<CARD32>(ShmId);
  Req->readOnly = True;
  UnlockDisplay(Dpy);
  Synced(Dpy);
  return Segment;
}

void ShmDetach(Display* Dpy, int Opcode, XID Segment) {
  xShmDetachReq Req{};
  Req.shmseg = static_cast<CARD32>(Segment);
  SendExtensionRequest(Dpy, Opcode, X_ShmDetach, reinterpret_cast<const char*>(&Req) + 4,
                       sz_xShmDetachReq - 4);
}

void ShmPutImage(Display* Dpy, int Opcode, Drawable D, GC Gc, const XImage& Image, XID Segment,
                 int X, int Y, int Width, int Height) {
  LockDisplay(Dpy);
  FlushGC(Dpy, Gc);
  UnlockDisplay(Dpy);
  xShmPutImageReq Req{};
  Req.drawable = static_cast<CARD32>(D);
  Req.gc = static_cast<CARD32>(XGContextFromGC(Gc));
  Req.totalWidth = static_cast<CARD16>(Image.width);
  Req.totalHeight = static_cast<CARD16>(Image.height);
  Req.srcX = Req.dstX = static_cast<INT16>(X);
  Req.srcY = Req.dstY = static_cast<INT16>(Y);
  Req.srcWidth = static_cast<CARD16>(Width);
  Req.srcHeight = static_cast<CARD16>(Height);
  Req.depth = static_cast<CARD8>(Image.depth);
  Req.format = static_cast<CARD8>(Image.format);
  Req.sendEvent = True;
  Req.shmseg = static_cast<CARD32>(Segment);
  Req.offset = 0;
  SendExtensionRequest(Dpy, Opcode, X_ShmPutImage, reinterpret_cast<const char*>(&Req) + 4,
                       sz_xShmPutImageReq - 4);
}

namespace {

Bool WireToCompletion(Display* Dpy, XEvent* Event, xEvent* Wire) {
  xShmCompletionEvent From;
  std::memcpy(&From, Wire, sizeof From);
  auto& To = *reinterpret_cast<XShmCompletionEvent*>(Event);
  To.type = From.type & 0x7F;
  To.serial = _XSetLastRequestRead(Dpy, reinterpret_cast<xGenericReply*>(Wire));
  To.send_event = (From.type & 0x80) != 0;
  To.display = Dpy;
  To.drawable = From.drawable;
  To.major_code = From.majorEvent;
  To.minor_code = From.minorEvent;
  To.shmseg = From.shmseg;
  To.offset = From.offset;
  return True;
}

}  // namespace

void RegisterShmCompletion(Display* Dpy, int EventType) {
  XESetWireToEvent(Dpy, EventType, WireToCompletion);
}

}  // namespace vcl
