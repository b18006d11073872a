/* floor FRAME.bmp: the least an X11 program does to show a frame: one window of the frame's size,
   centred, and the frame put on it as it is at every expose. Against it, the launcher's start at
   a scale is measured with that scale's frame (veltrix-preview FRAME.bmp --scale S). */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "picture.h"

int main(int argc, char **argv) {
  if (argc != 2) { fprintf(stderr, "usage: floor FRAME.bmp\n"); return 2; }
  picture frame = read_picture(argv[1]);
  Display *d = XOpenDisplay(NULL);
  if (!d) return 1;
  int s = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, RootWindow(d, s), (DisplayWidth(d, s) - frame.width) / 2,
                                 (DisplayHeight(d, s) - frame.height) / 2, frame.width, frame.height, 0, 0, 0);
  XStoreName(d, w, "Veltrix");
  XSelectInput(d, w, ExposureMask);
  GC gc = XCreateGC(d, w, 0, 0);
  XImage *im = XCreateImage(d, DefaultVisual(d, s), 24, ZPixmap, 0, (char *)frame.pixels, frame.width, frame.height, 32, 0);
  XMapWindow(d, w);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == Expose)
      XPutImage(d, w, gc, im, e.xexpose.x, e.xexpose.y, e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
  }
}
