// The box the launcher says why it cannot start in, where the screen offers nothing it can draw
// its own windows on: plain Xlib, the server's core font, black on white, an OK button.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace vcl {

// Shows Text, wrapped, in a box centred on Dpy's default screen, titled Caption, in the default
// visual; returns once the user closes it: OK, Enter, Escape, Space or the window's close button.
// Returns at once where the server has no core font to write with.
void ShowCoreFontBox(Display* Dpy, const std::string& Caption, const std::string& Text);

}  // namespace vcl
