/* floor_wayland SCALE FRAME.bmp [OVER.bmp...]: the least a Wayland program does to show a frame
   and its pointer-over pictures. One xdg_toplevel "Veltrix" of the frame's size at the output's
   integer SCALE, one wl_shm buffer holding the frame; where the pointer is over a part in which an
   OVER frame differs from FRAME (a button), that part of OVER goes into the buffer, and back out
   when the pointer leaves it, one damaged rectangle a change. Against it, the launcher's start,
   hover and memory on a compositor (bench/measure-wayland.sh). Built with the protocol code
   wayland-scanner makes from xdg-shell.xml and -lwayland-client. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "picture.h"
#include "xdg-shell-client-protocol.h"

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct xdg_wm_base *wm_base;
static struct wl_seat *seat;
static struct wl_surface *surface;
static struct wl_buffer *buffer;
static uint32_t *pixels;
static int configured, scale, width, height;

/* each OVER frame's part that differs from FRAME: x0, y0, x1, y1 */
typedef struct { picture p; int x0, y0, x1, y1; } part;
static picture frame;
static part parts[8];
static int nparts, shown = -1;

static void put(const picture *from, const part *where) {
  for (int y = where->y0; y < where->y1; y++)
    memcpy(pixels + y * width + where->x0, from->pixels + y * width + where->x0,
           sizeof(uint32_t) * (where->x1 - where->x0));
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage_buffer(surface, where->x0, where->y0, where->x1 - where->x0, where->y1 - where->y0);
  wl_surface_commit(surface);
}
static void motion_at(wl_fixed_t sx, wl_fixed_t sy) {
  int x = wl_fixed_to_int(sx) * scale, y = wl_fixed_to_int(sy) * scale, over = -1;
  for (int i = 0; i < nparts; i++)
    if (x >= parts[i].x0 && x < parts[i].x1 && y >= parts[i].y0 && y < parts[i].y1) over = i;
  if (over == shown) return;
  if (shown >= 0) put(&frame, &parts[shown]);
  if (over >= 0) put(&parts[over].p, &parts[over]);
  shown = over;
}
static void enter(void *d, struct wl_pointer *p, uint32_t s, struct wl_surface *w, wl_fixed_t x, wl_fixed_t y) { motion_at(x, y); }
static void leave(void *d, struct wl_pointer *p, uint32_t s, struct wl_surface *w) {}
static void motion(void *d, struct wl_pointer *p, uint32_t t, wl_fixed_t x, wl_fixed_t y) { motion_at(x, y); }
static void button(void *d, struct wl_pointer *p, uint32_t s, uint32_t t, uint32_t b, uint32_t st) {}
static void axis(void *d, struct wl_pointer *p, uint32_t t, uint32_t a, wl_fixed_t v) {}
static const struct wl_pointer_listener pointer_listener = {enter, leave, motion, button, axis};
static void capabilities(void *d, struct wl_seat *s, uint32_t caps) {
  static struct wl_pointer *pointer;
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer) {
    pointer = wl_seat_get_pointer(s);
    wl_pointer_add_listener(pointer, &pointer_listener, NULL);
  }
}
static void seat_name(void *d, struct wl_seat *s, const char *n) {}
static const struct wl_seat_listener seat_listener = {capabilities, seat_name};
static void ping(void *d, struct xdg_wm_base *b, uint32_t serial) { xdg_wm_base_pong(b, serial); }
static const struct xdg_wm_base_listener wm_base_listener = {ping};
static void global(void *d, struct wl_registry *r, uint32_t name, const char *iface, uint32_t v) {
  if (!strcmp(iface, wl_compositor_interface.name)) compositor = wl_registry_bind(r, name, &wl_compositor_interface, 4);
  else if (!strcmp(iface, wl_shm_interface.name)) shm = wl_registry_bind(r, name, &wl_shm_interface, 1);
  else if (!strcmp(iface, xdg_wm_base_interface.name)) {
    wm_base = wl_registry_bind(r, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
  } else if (!strcmp(iface, wl_seat_interface.name) && !seat) {
    seat = wl_registry_bind(r, name, &wl_seat_interface, 1);
    wl_seat_add_listener(seat, &seat_listener, NULL);
  }
}
static void global_remove(void *d, struct wl_registry *r, uint32_t name) {}
static const struct wl_registry_listener registry_listener = {global, global_remove};
static void surface_configure(void *d, struct xdg_surface *s, uint32_t serial) {
  xdg_surface_ack_configure(s, serial);
  if (configured++) return;
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, width, height);
  wl_surface_commit(surface);
}
static const struct xdg_surface_listener surface_listener = {surface_configure};
static void toplevel_configure(void *d, struct xdg_toplevel *t, int32_t w, int32_t h, struct wl_array *s) {}
static void toplevel_close(void *d, struct xdg_toplevel *t) { exit(0); }
static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close};

int main(int argc, char **argv) {
  if (argc < 3 || argc > 11) { fprintf(stderr, "usage: floor_wayland SCALE FRAME.bmp [OVER.bmp...]\n"); return 2; }
  scale = atoi(argv[1]) > 0 ? atoi(argv[1]) : 1;
  frame = read_picture(argv[2]);
  width = frame.width, height = frame.height;
  for (int i = 3; i < argc; i++) {
    part *o = &parts[nparts++];
    o->p = read_picture(argv[i]);
    o->x0 = width, o->y0 = height, o->x1 = o->y1 = 0;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        if (o->p.pixels[y * width + x] != frame.pixels[y * width + x]) {
          if (x < o->x0) o->x0 = x;
          if (y < o->y0) o->y0 = y;
          if (x >= o->x1) o->x1 = x + 1;
          if (y >= o->y1) o->y1 = y + 1;
        }
  }
  struct wl_display *display = wl_display_connect(NULL);
  if (!display) { fprintf(stderr, "no compositor\n"); return 1; }
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!compositor || !shm || !wm_base) { fprintf(stderr, "the compositor lacks a global\n"); return 1; }
  size_t size = (size_t)width * height * 4;
  int fd = memfd_create("floor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) < 0) return 1;
  pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  memcpy(pixels, frame.pixels, size);  /* 0x00RRGGBB: XRGB8888 as it is */
  struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, size);
  buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  surface = wl_compositor_create_surface(compositor);
  wl_surface_set_buffer_scale(surface, scale);
  struct xdg_surface *xs = xdg_wm_base_get_xdg_surface(wm_base, surface);
  xdg_surface_add_listener(xs, &surface_listener, NULL);
  struct xdg_toplevel *top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_add_listener(top, &toplevel_listener, NULL);
  xdg_toplevel_set_title(top, "Veltrix");
  xdg_toplevel_set_min_size(top, width / scale, height / scale);
  xdg_toplevel_set_max_size(top, width / scale, height / scale);
  wl_surface_commit(surface);
  while (wl_display_dispatch(display) >= 0) {}
  return 0;
}
