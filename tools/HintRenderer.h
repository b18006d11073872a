// Draws a hint popup into a framebuffer, as the preview shows it: pale yellow, black text in a
// small built-in font, a one-pixel border.
#pragma once

#include <string>

#include "vcl/Framebuffer.h"
#include "vcl/Scale.h"

namespace vcl {

// Draws the hint for Text with its top-left corner at Pos (client coordinates, device pixels),
// moved as little as needed to stay inside Frame, clipped to Frame, at Scale. Text is one line;
// characters outside printable ASCII (a UTF-8 sequence counts as one) show as an empty box.
void DrawHint(TFramebuffer& Frame, const std::string& Text, TPoint Pos, TScale Scale = {});

}  // namespace vcl
