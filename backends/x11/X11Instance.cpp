// The folder's claim, and the request that brings the first launcher to the front.
#include "backends/x11/X11Instance.h"

#include <X11/Xatom.h>

#include "backends/x11/X11ErrorTrap.h"
#include "vcl/Launch.h"

namespace vcl {

namespace {

// _NET_ACTIVE_WINDOW's source indication: the request comes from an application.
constexpr long kFromApplication = 1;

}  // namespace

std::string TX11Instance::SelectionName(const std::string& Folder) {
  return "_VELTRIX_LAUNCHER_" + FolderKey(Folder);
}

TX11Instance::TX11Instance(Display* Dpy, Window Root, const std::string& Folder, Atom Selection)
    : Dpy(Dpy), Root(Root), Folder(Folder), Selection(Selection) {}

TX11Instance::~TX11Instance() {
  if (Claim) XDestroyWindow(Dpy, Claim);
}

bool TX11Instance::HandOver(const std::string& Of, const TX11Startup& Start,
                            const TX11Atoms& Atoms) {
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
    if (AskOwner(Owner, Start.UserTime ? Start.UserTime : StartTime())) {
      // The desktop's start of this launcher ends here, without a window.
      if (!Start.Id.empty()) SendStartupComplete(Dpy, Atoms, Root, Start.Id);
      return true;
    }
  }
  return false;
}

bool TX11Instance::AskOwner(Window Owner, Time Started) {
  XEvent Request{};
  Request.xclient.type = ClientMessage;
  Request.xclient.window = Owner;
  Request.xclient.message_type = Selection;
  Request.xclient.format = 32;
  Request.xclient.data.l[0] = static_cast<long>(Started);
  {
    TXErrorTrap Trap(Dpy);
    XSendEvent(Dpy, Owner, False, NoEventMask, &Request);
    if (Trap.Failed()) return false;  // its window has gone: so has its launcher
  }
  XFlush(Dpy);
  return true;
}

Time TX11Instance::StartTime() {
  XEvent Event;
  if (XCheckTypedWindowEvent(Dpy, Claim, PropertyNotify, &Event)) return Event.xproperty.time;
  return CurrentTime;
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
