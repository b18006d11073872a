// A table of functions taken from a library loaded at run time (dlopen), so that the program
// links none of it. FUNCTIONS(F) names each function as F(name); the library's header gives
// their types.
#pragma once

#include <dlfcn.h>

// clang-format off
#define VELTRIX_LIBRARY_DECLARE(Name) decltype(&::Name) Name = nullptr;
#define VELTRIX_LIBRARY_LOAD(Name) \
  if (!(Name = reinterpret_cast<decltype(Name)>(dlsym(Handle, #Name)))) return false;
#define VELTRIX_LIBRARY_TABLE(Table, FUNCTIONS) \
  struct Table { \
    FUNCTIONS(VELTRIX_LIBRARY_DECLARE) \
    /* Takes every function from Handle; false when one is missing. */ \
    bool Load(void* Handle) { \
      FUNCTIONS(VELTRIX_LIBRARY_LOAD) \
      return true; \
    } \
  };
// clang-format on
