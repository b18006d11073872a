// Shared by the fuzz targets: how a property that every input must keep is checked.
#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep; a broken one is reported as a crash, with the input saved.
#define FUZZ_EXPECT(Condition)                                                      \
  do {                                                                              \
    if (!(Condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #Condition); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)
