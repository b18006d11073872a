// The font the core measures and draws its texts in (the hint's, the message box's): the window
// system's, through its font service, or the built-in bitmap font where it has none.
#pragma once

#include <memory>
#include <string>

#include "vcl/Framebuffer.h"
#include "vcl/Scale.h"
#include "vcl/Types.h"

namespace vcl {

// One font at one screen's scale. Texts are one line of UTF-8; sizes are in device pixels.
class TTextFont {
 public:
  virtual ~TTextFont() = default;
  virtual int TextWidth(const std::string& Text) = 0;
  virtual int LineHeight() = 0;
  // Draws Text in Color with the top of its line at At, inside Clip (of Frame) only.
  virtual void DrawText(TFramebuffer& Frame, const TRect& Clip, TPoint At, const std::string& Text,
                        TColor Color) = 0;
};

// The built-in font at Scale: five by eight pixels a printable ASCII character at 96 dpi, each
// pixel a square of the scale; any other character (a UTF-8 sequence counts as one) shows as an
// open box. Every program has it: a window system with no fonts still shows its texts.
std::unique_ptr<TTextFont> MakeBitmapFont(TScale Scale);

}  // namespace vcl
