/* The program a release starts, for release.c: appends the time it began to $STAMP_FILE. Linked
   statically, so that what it costs to start is the same small amount from either starter. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  const char *path = getenv("STAMP_FILE");
  FILE *f = path ? fopen(path, "a") : NULL;
  if (!f) return 1;
  fprintf(f, "%.3f\n", t.tv_sec * 1e3 + t.tv_nsec / 1e6);
  return fclose(f) != 0;
}
