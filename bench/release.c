/* A button's release to its program's start, against a bare posix_spawn, under a private Xvfb.
     release floor PROGRAM           a bare Xlib window that starts PROGRAM (posix_spawn, nothing
                                     else) on each release of the left button
     release measure N X Y -- CMD... starts CMD, waits for its window, then N times presses the
                                     left button at X,Y of the window and releases it; prints the
                                     time from each release sent to its program's first
                                     instruction, which the program (stamp.c) writes to $STAMP_FILE */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;
static double now_ms(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1e3 + t.tv_nsec / 1e6; }

static int floor_window(const char *program) {
  Display *d = XOpenDisplay(NULL);
  if (!d) return 2;
  signal(SIGCHLD, SIG_IGN);  /* no zombies, as the launcher leaves none */
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 641, 481, 0, 0, 0xf0f0f0);
  XStoreName(d, w, "release-floor");
  XSelectInput(d, w, ButtonPressMask | ButtonReleaseMask);
  XMapWindow(d, w);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ButtonRelease && e.xbutton.button == Button1) {
      char *argv[] = {(char *)program, NULL};
      pid_t pid;
      posix_spawn(&pid, program, NULL, NULL, argv, environ);
    }
  }
}

static Window find_named(Display *d, Window w, const char *a, const char *b) {
  char *name = NULL;
  if (XFetchName(d, w, &name) && name) {
    int hit = !strcmp(name, a) || !strcmp(name, b);
    XFree(name);
    if (hit) return w;
  }
  Window root, parent, *kids = NULL; unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; i++) found = find_named(d, kids[i], a, b);
  if (kids) XFree(kids);
  return found;
}

static long lines_of(const char *path, double *last) {
  FILE *f = fopen(path, "r");
  long n = 0; double v;
  while (f && fscanf(f, "%lf", &v) == 1) { n++; *last = v; }
  if (f) fclose(f);
  return n;
}

int main(int argc, char **argv) {
  if (argc == 3 && !strcmp(argv[1], "floor")) return floor_window(argv[2]);
  if (argc < 7 || strcmp(argv[1], "measure") || strcmp(argv[5], "--")) {
    fprintf(stderr, "usage: release floor PROGRAM | release measure N X Y -- CMD...\n");
    return 2;
  }
  const char *stamps = getenv("STAMP_FILE");
  if (!stamps) { fprintf(stderr, "release: STAMP_FILE is not set\n"); return 2; }
  int n = atoi(argv[2]), x = atoi(argv[3]), y = atoi(argv[4]);
  Display *d = XOpenDisplay(NULL);
  if (!d) return 2;
  pid_t pid;
  if (posix_spawn(&pid, argv[6], NULL, NULL, argv + 6, environ)) { perror(argv[6]); return 1; }
  Window w = 0;
  for (double t0 = now_ms(); !w && now_ms() - t0 < 10000; usleep(20000)) w = find_named(d, DefaultRootWindow(d), "Veltrix", "release-floor");
  if (!w) { printf("release failed\n"); kill(pid, SIGTERM); return 1; }
  usleep(300000);
  int wx, wy; Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
  XTestFakeMotionEvent(d, -1, wx + x, wy + y, 0);
  XSync(d, False);
  usleep(100000);
  printf("release all=");
  for (int i = 0; i < n; i++) {
    double last = 0;
    long before = lines_of(stamps, &last);
    XTestFakeButtonEvent(d, 1, True, 0);
    XSync(d, False);
    usleep(100000);
    double t0 = now_ms();
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
    while (lines_of(stamps, &last) == before && now_ms() - t0 < 5000) usleep(200);
    printf("%s%.3f", i ? "," : "", last - t0);
    usleep(200000);
  }
  printf("\n");
  kill(pid, SIGTERM);
  waitpid(pid, NULL, 0);
  return 0;
}
