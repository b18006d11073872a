// The screen's scale as the desktop sets it: Xft.dpi in the screen's resources.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "vcl/Scale.h"

namespace vcl {

// The dots per inch an Xft.dpi resource value asks for, as a whole number; nothing when there is
// none or it is no number of dots per inch a screen has.
std::optional<int> DpiOfResource(const char* Value);

// The Xft.dpi value of a RESOURCE_MANAGER string, as the resource manager finds it; nothing where
// there is none. Plain lines are read without the manager, which is asked only where a pattern,
// the class's name, an escape or a continued line might change what it finds.
std::optional<std::string> XftDpiResource(const char* Resources);

// The scale of Dpy's screens: Xft.dpi in its resources (the root window's RESOURCE_MANAGER, as
// xrdb loads it), 96 dpi where there is none. A value that is no number of dots per inch is said
// once on standard error and taken as 96.
TScale ScaleOfDisplay(Display* Dpy);

}  // namespace vcl
