// The desktop's font for the core's texts: fontconfig's choice for the system's small sans, drawn
// by FreeType into the core's framebuffer, on any window system. Both libraries are loaded when
// the first text is measured (the program links neither, so a start loads and relocates none of
// them before its first frame) and kept to the end, as fontconfig keeps its caches.
#pragma once

#include <memory>

#include "vcl/Text.h"

namespace vcl {

// The font at a screen of Dpi dots per inch, or null where the libraries cannot be loaded or
// fontconfig finds no font; the reason is said once on standard error, and the texts are then
// drawn in the built-in font.
std::unique_ptr<TTextFont> OpenDesktopFont(int Dpi);

}  // namespace vcl
