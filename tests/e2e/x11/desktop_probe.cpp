// What a desktop sees of a program's start on an X server, for the end-to-end cases:
//
//   desktop_probe time             prints the server's time now
//   desktop_probe listen           prints "ready", then each startup notification message sent
//                                  to the root window, one a line, until it is ended
//   desktop_probe ping WINDOW      pings the window as a window manager does; prints "pong" and
//                                  ends with 0 if the answer comes back within 3 s, else with 1
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Waits up to TimeoutMs for an event; false when none came.
bool NextEvent(Display* Dpy, XEvent& Event, int TimeoutMs) {
  while (!XPending(Dpy)) {
    pollfd Fd{ConnectionNumber(Dpy), POLLIN, 0};
    if (poll(&Fd, 1, TimeoutMs) <= 0) return false;
  }
  XNextEvent(Dpy, &Event);
  return true;
}

// The server's time, from the property change of a window of our own.
Time ServerTime(Display* Dpy) {
  const Window W = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(Dpy, W, PropertyChangeMask);
  const Atom Name = XInternAtom(Dpy, "DESKTOP_PROBE_TIME", False);
  XChangeProperty(Dpy, W, Name, XA_STRING, 8, PropModeReplace, nullptr, 0);
  XEvent Event;
  while (NextEvent(Dpy, Event, 3000))
    if (Event.type == PropertyNotify) return Event.xproperty.time;
  std::exit(2);
}

// The messages' pieces come in by the window that names each message.
int Listen(Display* Dpy) {
  const Atom Begin = XInternAtom(Dpy, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom More = XInternAtom(Dpy, "_NET_STARTUP_INFO", False);
  XSelectInput(Dpy, DefaultRootWindow(Dpy), PropertyChangeMask);
  XSync(Dpy, False);
  std::printf("ready\n");
  std::fflush(stdout);
  std::map<Window, std::string> Partial;
  for (;;) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    if (Event.type != ClientMessage || Event.xclient.format != 8) continue;
    const XClientMessageEvent& M = Event.xclient;
    if (M.message_type == Begin)
      Partial[M.window].clear();
    else if (M.message_type != More || !Partial.count(M.window))
      continue;
    const char* End = static_cast<const char*>(std::memchr(M.data.b, 0, 20));
    Partial[M.window].append(M.data.b, End ? End - M.data.b : 20);
    if (End) {
      std::printf("%s\n", Partial[M.window].c_str());
      std::fflush(stdout);
      Partial.erase(M.window);
    }
  }
}

int Ping(Display* Dpy, Window W) {
  const Window Root = DefaultRootWindow(Dpy);
  const Atom Protocols = XInternAtom(Dpy, "WM_PROTOCOLS", False);
  const Atom PingAtom = XInternAtom(Dpy, "_NET_WM_PING", False);
  XSelectInput(Dpy, Root, SubstructureNotifyMask);
  const Time Stamp = ServerTime(Dpy);
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = W;
  Event.xclient.message_type = Protocols;
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(PingAtom);
  Event.xclient.data.l[1] = static_cast<long>(Stamp);
  Event.xclient.data.l[2] = static_cast<long>(W);
  XSendEvent(Dpy, W, False, NoEventMask, &Event);
  XFlush(Dpy);
  while (NextEvent(Dpy, Event, 3000)) {
    const XClientMessageEvent& M = Event.xclient;
    if (Event.type == ClientMessage && M.window == Root && M.message_type == Protocols &&
        static_cast<Atom>(M.data.l[0]) == PingAtom && static_cast<Time>(M.data.l[1]) == Stamp &&
        static_cast<Window>(M.data.l[2]) == W) {
      std::printf("pong\n");
      return 0;
    }
  }
  std::printf("no answer\n");
  return 1;
}

}  // namespace

int main(int Argc, char** Argv) {
  Display* Dpy = XOpenDisplay(nullptr);
  if (!Dpy || Argc < 2) return 2;
  const std::string Command = Argv[1];
  int Result = 2;
  if (Command == "time") {
    std::printf("%lu\n", ServerTime(Dpy));
    Result = 0;
  } else if (Command == "listen") {
    Result = Listen(Dpy);
  } else if (Command == "ping" && Argc == 3) {
    Result = Ping(Dpy, std::strtoul(Argv[2], nullptr, 0));
  }
  XCloseDisplay(Dpy);
  return Result;
}
