/* A 24-bit BMP read whole into 0x00RRGGBB pixels, top row first: the frames the measuring tools
   show (floor.c) and look for (observe.c). Exits with a message on anything else. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  int width, height;
  uint32_t *pixels;
} picture;

static picture read_picture(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) { fprintf(stderr, "cannot open %s\n", path); exit(2); }
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char *d = malloc(size);
  if (size < 54 || fread(d, 1, size, f) != (size_t)size) { fprintf(stderr, "cannot read %s\n", path); exit(2); }
  fclose(f);
  uint32_t offset; int32_t w, h; uint16_t bits;
  memcpy(&offset, d + 10, 4); memcpy(&w, d + 18, 4); memcpy(&h, d + 22, 4); memcpy(&bits, d + 28, 2);
  int top_down = h < 0;
  if (top_down) h = -h;
  size_t stride = ((size_t)w * 3 + 3) & ~(size_t)3;
  if (d[0] != 'B' || bits != 24 || w <= 0 || h <= 0 || offset + stride * h > (size_t)size) {
    fprintf(stderr, "%s: not a 24-bit BMP\n", path);
    exit(2);
  }
  picture p = {w, h, malloc(sizeof(uint32_t) * w * h)};
  for (int y = 0; y < h; y++) {
    const unsigned char *row = d + offset + (top_down ? y : h - 1 - y) * stride;
    for (int x = 0; x < w; x++) p.pixels[y * w + x] = row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
  }
  free(d);
  return p;
}
