// The folder's claim, and the request that brings the first launcher to the front.
#include "backends/x11/X11Instance.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "backends/x11/X11ErrorTrap.h"
#include "vcl/Launch.h"

namespace vcl {

namespace {

// _NET_ACTIVE_WINDOW's source indication: the request comes from an application.
constexpr long kFromApplication = 1;

// The time a startup id carries at its end ("..._TIME<server time>"), or CurrentTime.
Time TimeOfStartupId(const std::string& Id) {
  const std::size_t At = Id.rfind("_TIME");
  if (At == std::string::npos || At + 5 == Id.size()) return CurrentTime;
  Time Value = 0;
  for (std::size_t I = At + 5; I < Id.size(); ++I) {
    if (Id[I] < '0' || Id[I] > '9') return CurrentTime;
    Value = Value * 10 + static_cast<Time>(Id[I] - '0');
  }
  return Value;
}

std::string StartupId() {
  const char* Id = std::getenv("DESKTOP_STARTUP_ID");
  return Id ? Id : "";
}

}  // namespace

std::string TX11Instance::SelectionName(const std::string& Folder) {
  return "_VELTRIX_LAUNCHER_" + FolderKey(Folder);
}

TX11Instance::TX11Instance(Display* Dpy, Window Root, const std::string& Folder, Atom Selection)
    : Dpy(Dpy), Root(Root), Folder(Folder), Selection(Selection) {}

TX11Instance::~TX11Instance() {
  if (Claim) XDestroyWindow(Dpy, Claim);
}

bool TX11Instance::HandOver(const std::string& Of) {
  if (Of != Folder || Selection == None) {
    Folder = Of;
    Selection = XInternAtom(Dpy, SelectionName(Of).c_str(), False);
  }
  if (!Claim) {
    XSetWindowAttributes Attrs{};
    Attrs.event_mask = PropertyChangeMask;
    Attrs.override_redirect = True;
    Claim = XCreateWindow(Dpy, Root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWEventMask | CWOverrideRedirect, &Attrs);
  }
  // A second try where the owner ended as it was asked: the folder is then this launcher's.
  for (int Try = 0; Try < 2; ++Try) {
    XGrabServer(Dpy);
    // The property's change comes back as an event stamped with the server's time, ahead of the
    // owner's reply: the time this launcher started, for a request to the owner.
    XChangeProperty(Dpy, Claim, Selection, XA_STRING, 8, PropModeAppend, nullptr, 0);
    const Window Owner = XGetSelectionOwner(Dpy, Selection);
    if (Owner == None) XSetSelectionOwner(Dpy, Selection, Claim, CurrentTime);
    XUngrabServer(Dpy);
    XFlush(Dpy);
    if (Owner == None || Owner == Claim) return false;
    if (AskOwner(Owner)) return true;
  }
  return false;
}

bool TX11Instance::AskOwner(Window Owner) {
  const std::string Id = StartupId();
  XEvent Request{};
  Request.xclient.type = ClientMessage;
  Request.xclient.window = Owner;
  Request.xclient.message_type = Selection;
  Request.xclient.format = 32;
  const Time FromId = TimeOfStartupId(Id);
  Request.xclient.data.l[0] = static_cast<long>(FromId != CurrentTime ? FromId : StartTime());
  {
    TXErrorTrap Trap(Dpy);
    XSendEvent(Dpy, Owner, False, NoEventMask, &Request);
    if (Trap.Failed()) return false;  // its window has gone: so has its launcher
  }
  if (!Id.empty()) EndStartup(Id);
  XFlush(Dpy);
  return true;
}

Time TX11Instance::StartTime() {
  XEvent Event;
  if (XCheckTypedWindowEvent(Dpy, Claim, PropertyNotify, &Event)) return Event.xproperty.time;
  return CurrentTime;
}

// The startup notification's "remove" message, quoted, in the 20-byte pieces of client messages.
void TX11Instance::EndStartup(const std::string& StartupId) {
  std::string Text = "remove: ID=\"";
  for (const char C : StartupId) {
    if (C == '"' || C == '\\') Text += '\\';
    Text += C;
  }
  Text += '"';
  Text += '\0';
  const Atom Begin = XInternAtom(Dpy, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom More = XInternAtom(Dpy, "_NET_STARTUP_INFO", False);
  constexpr std::size_t kPiece = sizeof XClientMessageEvent{}.data.b;
  for (std::size_t At = 0; At < Text.size(); At += kPiece) {
    XEvent Piece{};
    Piece.xclient.type = ClientMessage;
    Piece.xclient.window = Claim;
    Piece.xclient.message_type = At == 0 ? Begin : More;
    Piece.xclient.format = 8;
    std::memcpy(Piece.xclient.data.b, Text.data() + At, std::min(kPiece, Text.size() - At));
    XSendEvent(Dpy, Root, False, PropertyChangeMask, &Piece);
  }
}

bool TX11Instance::TakeEvent(const XEvent& Event, Window Front) {
  if (!Claim || Event.xany.window != Claim) return false;
  if (Event.type == ClientMessage && Event.xclient.message_type == Selection && Front) {
    // As the later launcher's own request, with its time: the window manager then knows the
    // user asked for it.
    XEvent Activate{};
    Activate.xclient.type = ClientMessage;
    Activate.xclient.window = Front;
    Activate.xclient.message_type = XInternAtom(Dpy, "_NET_ACTIVE_WINDOW", False);
    Activate.xclient.format = 32;
    Activate.xclient.data.l[0] = kFromApplication;
    Activate.xclient.data.l[1] = Event.xclient.data.l[0];
    XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &Activate);
    XFlush(Dpy);
  } else if (Event.type == SelectionRequest) {
    // The selection holds no data: whoever asks for it is told so at once.
    const XSelectionRequestEvent& Asked = Event.xselectionrequest;
    XEvent Refusal{};
    Refusal.xselection.type = SelectionNotify;
    Refusal.xselection.requestor = Asked.requestor;
    Refusal.xselection.selection = Asked.selection;
    Refusal.xselection.target = Asked.target;
    Refusal.xselection.property = None;
    Refusal.xselection.time = Asked.time;
    XSendEvent(Dpy, Asked.requestor, False, NoEventMask, &Refusal);
  }
  return true;
}

}  // namespace vcl
