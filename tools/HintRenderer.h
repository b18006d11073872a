// Draws a hint popup into a framebuffer, as the preview shows it: pale yellow, black text in a
// small built-in font, a one-pixel border.
#pragma once

#include <string>

#include "vcl/Framebuffer.h"
#include "vcl/Scale.h"
#include "vcl/WindowSettings.h"

namespace vcl {

// The size of Text in the built-in font at Scale, in device pixels. Text is one line;
// characters outside printable ASCII (a UTF-8 sequence counts as one) show as an empty box.
TSize HintTextSize(const std::string& Text, TScale Scale = {});

// Draws the hint for Text where the core placed it (Place in the frame's coordinates), clipped
// to Frame, at Scale.
void DrawHint(TFramebuffer& Frame, const std::string& Text, const THintPlace& Place,
              TScale Scale = {});

}  // namespace vcl
