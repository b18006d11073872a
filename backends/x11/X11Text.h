// Xft, loaded when the first text is drawn (the hint's or a box's): the program links neither it
// nor fontconfig and freetype, which it brings, so that a start loads and relocates none of them
// before the first frame. Every Xft function is called through this table.
#pragma once

#include <X11/Xft/Xft.h>

namespace vcl {

// clang-format off
#define VELTRIX_XFT_FUNCTIONS(F) \
  F(XftFontOpenName) \
  F(XftFontClose) \
  F(XftColorAllocValue) \
  F(XftColorFree) \
  F(XftTextExtentsUtf8) \
  F(XftDrawCreate) \
  F(XftDrawDestroy) \
  F(XftDrawStringUtf8)
// clang-format on

struct TXftLibrary {
#define VELTRIX_DECLARE(Name) decltype(&::Name) Name = nullptr;
  VELTRIX_XFT_FUNCTIONS(VELTRIX_DECLARE)
#undef VELTRIX_DECLARE
};

// The library, one per process; its functions are null until LoadXft has succeeded.
extern TXftLibrary Xft;

// Loads the library once; false, said once on standard error, where it cannot be loaded.
bool LoadXft();

}  // namespace vcl
