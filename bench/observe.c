/* observe: how fast a program's window shows a frame, watched from outside on the X server.
     observe start N FRAME.bmp -- CMD...     N starts: exec -> the window shows FRAME, ms each
     observe hover R FRAME.bmp OVER.bmp... -- CMD...
                                             one start; then R rounds over the buttons, one OVER
                                             frame each (the frame with that button's pointer-over
                                             picture): ms from the pointer's move onto the button to
                                             its picture, the first round apart from the later ones
     observe resident FRAME.bmp -- CMD...    CMD[0] evicted from the page cache, then started: the
                                             pages of it resident when FRAME shows, which is what
                                             the start read of it (with the device's readahead)
   The frames are the program's own, as veltrix-preview renders them at the screen's scale. A pixel
   matches within 2 per channel (the renderings may round a tie the other way). A run that ends,
   or shows no frame in 20 s, is failed and left out. DISPLAY must name a running server. With
   OBSERVE_AT=X,Y the frame is looked for at that place of the root window instead of in a window
   of its own: a Wayland compositor's screen, shown in a window of the server. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "picture.h"

static Display *dpy;
static Window root;
static int at_root, at_x, at_y; /* OBSERVE_AT */
static double now_ms(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1e3 + t.tv_nsec / 1e6; }
static int ignore(Display *d, XErrorEvent *e) { (void)d; (void)e; return 0; }

/* the points that must match: at most 4096, spread over a rectangle, where they tell apart */
typedef struct { int n, x[4096], y[4096]; } points;

static int close_to(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = (int)((a >> shift) & 255) - (int)((b >> shift) & 255);
    if (d > 2 || d < -2) return 0;
  }
  return 1;
}
static int shows(Window w, const picture *want, const points *at);
static Window find(Window w, int width, int height, int depth) {
  if (at_root) return root;
  XWindowAttributes a;
  if (depth && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable && a.width == width && a.height == height) return w;
  Window r, p, *kids; unsigned n;
  if (!XQueryTree(dpy, w, &r, &p, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = n; i-- > 0 && !found;) found = find(kids[i], width, height, depth + 1);
  if (kids) XFree(kids);
  return found;
}
static int shows(Window w, const picture *want, const points *at) {
  int x0 = want->width, y0 = want->height, x1 = 0, y1 = 0;
  for (int i = 0; i < at->n; i++) {
    if (at->x[i] < x0) x0 = at->x[i];
    if (at->y[i] < y0) y0 = at->y[i];
    if (at->x[i] >= x1) x1 = at->x[i] + 1;
    if (at->y[i] >= y1) y1 = at->y[i] + 1;
  }
  int dx = w == root && at_root ? at_x : 0, dy = w == root && at_root ? at_y : 0;
  XImage *im = XGetImage(dpy, w, x0 + dx, y0 + dy, x1 - x0, y1 - y0, AllPlanes, ZPixmap);
  if (!im) return 0;
  int ok = 1;
  for (int i = 0; i < at->n && ok; i++)
    ok = close_to(XGetPixel(im, at->x[i] - x0, at->y[i] - y0) & 0xffffff, want->pixels[at->y[i] * want->width + at->x[i]]);
  XDestroyImage(im);
  return ok;
}
static void grid(points *at, const picture *p) {
  at->n = 0;
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 48; x++) { at->x[at->n] = (2 * x + 1) * p->width / 96; at->y[at->n] = (2 * y + 1) * p->height / 96; at->n++; }
}
/* where over differs from frame, up to 4096 points spread over it; and the middle of them */
static void differing(points *at, const picture *frame, const picture *over, int *mx, int *my) {
  int total = 0, x0 = frame->width, y0 = frame->height, x1 = 0, y1 = 0;
  for (int i = 0; i < frame->width * frame->height; i++)
    if (!close_to(frame->pixels[i], over->pixels[i])) total++;
  at->n = 0;
  for (int i = 0, seen = 0; i < frame->width * frame->height; i++)
    if (!close_to(frame->pixels[i], over->pixels[i]) && seen++ % (total / 4096 + 1) == 0 && at->n < 4096) {
      int x = i % frame->width, y = i / frame->width;
      at->x[at->n] = x; at->y[at->n] = y; at->n++;
      if (x < x0) x0 = x;
      if (y < y0) y0 = y;
      if (x > x1) x1 = x;
      if (y > y1) y1 = y;
    }
  *mx = (x0 + x1) / 2; *my = (y0 + y1) / 2;
}
static pid_t spawn(char **argv) {
  pid_t p = fork();
  if (p == 0) { execvp(argv[0], argv); _exit(127); }
  return p;
}
static int reaped;
static int ended(pid_t pid) { if (!reaped && waitpid(pid, NULL, WNOHANG) == pid) reaped = 1; return reaped; }
static void stop(pid_t pid) { if (!ended(pid)) { kill(pid, SIGTERM); waitpid(pid, NULL, 0); } }
/* the pointer in the screen's corner, and no window of the frame's size left from the last run */
static void settle(const picture *frame, const points *grid_at) {
  XWarpPointer(dpy, None, root, 0, 0, 0, 0, DisplayWidth(dpy, DefaultScreen(dpy)) - 4, DisplayHeight(dpy, DefaultScreen(dpy)) - 4);
  XSync(dpy, False);
  for (double t0 = now_ms(); (at_root ? shows(root, frame, grid_at) : find(root, frame->width, frame->height, 0) != 0) && now_ms() - t0 < 5000;) usleep(1000);
  usleep(200000);
}
static Window wait_frame(pid_t pid, const picture *frame, const points *at, double t0) {
  Window w = 0;
  while (now_ms() - t0 < 20000 && !ended(pid)) {
    if (!w) w = find(root, frame->width, frame->height, 0);
    if (w && shows(w, frame, at)) return w;
    usleep(200);
  }
  return 0;
}
static void print_all(const char *what, const double *t, int n) {
  printf("%s all=", what);
  for (int i = 0; i < n; i++) printf("%s%.2f", i ? "," : "", t[i]);
  printf(" ");
}
static long peak_rss_kb(pid_t pid) {
  char path[64], line[256];
  long kb = 0;
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE *f = fopen(path, "r");
  while (f && fgets(line, sizeof line, f))
    if (!strncmp(line, "VmHWM:", 6)) kb = atol(line + 6);
  if (f) fclose(f);
  return kb;
}
/* the file's pages in the page cache: resident kB, in how many runs */
static void resident(const char *path, long *kb, int *ranges, long *file_kb) {
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st)) { perror(path); exit(2); }
  long page = sysconf(_SC_PAGESIZE), pages = (st.st_size + page - 1) / page;
  void *map = mmap(NULL, st.st_size, PROT_READ, MAP_SHARED, fd, 0);
  unsigned char *in = malloc(pages);
  if (map == MAP_FAILED || mincore(map, st.st_size, in)) { perror("mincore"); exit(2); }
  *kb = 0; *ranges = 0;
  for (long i = 0; i < pages; i++) {
    if (in[i] & 1) { *kb += page / 1024; if (!i || !(in[i - 1] & 1)) ++*ranges; }
  }
  *file_kb = st.st_size / 1024;
  munmap(map, st.st_size);
  close(fd);
  free(in);
}
static void evict(const char *path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) { perror(path); exit(2); }
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

int main(int argc, char **argv) {
  int dash = 0;
  for (int i = 1; i < argc && !dash; i++) if (!strcmp(argv[i], "--")) dash = i;
  if (argc < 5 || !dash || dash + 1 >= argc) {
    fprintf(stderr, "usage: observe start N FRAME.bmp -- CMD... | hover ROUNDS FRAME.bmp OVER.bmp... -- CMD... | resident FRAME.bmp -- CMD...\n");
    return 2;
  }
  const char *mode = argv[1];
  char **cmd = argv + dash + 1;
  int resident_mode = !strcmp(mode, "resident");
  int n = resident_mode ? 1 : atoi(argv[2]);
  picture frame = read_picture(argv[resident_mode ? 2 : 3]);
  static points at;
  grid(&at, &frame);
  dpy = XOpenDisplay(NULL);
  if (!dpy) { fprintf(stderr, "no display\n"); return 2; }
  XSetErrorHandler(ignore);
  root = DefaultRootWindow(dpy);
  const char *place = getenv("OBSERVE_AT");
  at_root = place && sscanf(place, "%d,%d", &at_x, &at_y) == 2;
  double *t = calloc(n * 8 + 8, sizeof(double));
  if (resident_mode) {
    settle(&frame, &at);
    evict(cmd[0]);
    long kb, file_kb; int ranges;
    resident(cmd[0], &kb, &ranges, &file_kb);
    if (kb) fprintf(stderr, "observe: %ld kB of %s stay in the page cache after eviction\n", kb, cmd[0]);
    reaped = 0;
    double t0 = now_ms();
    pid_t pid = spawn(cmd);
    Window w = wait_frame(pid, &frame, &at, t0);
    double cold = now_ms() - t0;
    if (w) resident(cmd[0], &kb, &ranges, &file_kb);
    stop(pid);
    if (!w) { printf("resident failed\n"); return 1; }
    printf("resident_kb=%ld ranges=%d file_kb=%ld cold_start_ms=%.1f\n", kb, ranges, file_kb, cold);
    return 0;
  }
  if (!strcmp(mode, "start")) {
    int ok = 0;
    long peak = 0;
    for (int r = 0; r < n; r++) {
      settle(&frame, &at);
      reaped = 0;
      double t0 = now_ms();
      pid_t pid = spawn(cmd);
      if (wait_frame(pid, &frame, &at, t0)) {
        t[ok++] = now_ms() - t0;
        long kb = peak_rss_kb(pid);
        if (kb > peak) peak = kb;
      }
      stop(pid);
    }
    printf("start_peak_rss_kb=%ld ", peak);
    print_all("start", t, ok);
    printf("failed=%d\n", n - ok);
    return ok ? 0 : 1;
  }
  int buttons = dash - 4;
  static points over_at[8];
  picture over[8];
  int mx[8], my[8];
  if (buttons < 1 || buttons > 8) { fprintf(stderr, "observe hover: 1 to 8 OVER frames\n"); return 2; }
  for (int b = 0; b < buttons; b++) {
    over[b] = read_picture(argv[4 + b]);
    differing(&over_at[b], &frame, &over[b], &mx[b], &my[b]);
  }
  settle(&frame, &at);
  reaped = 0;
  pid_t pid = spawn(cmd);
  Window w = wait_frame(pid, &frame, &at, now_ms());
  if (!w) { printf("hover failed\n"); stop(pid); return 1; }
  int wx, wy; Window child;
  XTranslateCoordinates(dpy, w, root, 0, 0, &wx, &wy, &child);
  if (at_root) wx = at_x, wy = at_y;
  double *first = t, *later = t + buttons;
  int nfirst = 0, nlater = 0, failed = 0;
  for (int r = 0; r < n && !ended(pid); r++)
    for (int b = 0; b < buttons; b++) {
      /* off every button (the backdrop's right part), until the button shows its normal picture */
      XTestFakeMotionEvent(dpy, -1, wx + frame.width * 3 / 4, wy + frame.height / 4, 0);
      XFlush(dpy);
      for (double s = now_ms(); !shows(w, &frame, &over_at[b]) && now_ms() - s < 5000;) usleep(500);
      usleep(100000);
      XTestFakeMotionEvent(dpy, -1, wx + mx[b], wy + my[b], 0);
      XFlush(dpy);
      double s = now_ms();
      int seen = 0;
      while (now_ms() - s < 5000 && !(seen = shows(w, &over[b], &over_at[b]))) usleep(100);
      if (!seen) failed++;
      else if (r == 0) first[nfirst++] = now_ms() - s;
      else later[nlater++] = now_ms() - s;
    }
  printf("peak_rss_kb=%ld ", peak_rss_kb(pid));
  print_all("hover_first", first, nfirst);
  print_all("hover_later", later, nlater);
  printf("failed=%d\n", failed);
  stop(pid);
  return 0;
}
