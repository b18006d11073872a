// The one font all texts are drawn in, the hint's and the message box's, with its colour. Where
// Xft finds no font, the X server's own font draws them.
#pragma once

#include <X11/Xft/Xft.h>

#include <string>

namespace vcl {

class TX11Visual;

class TX11Font {
 public:
  TX11Font(const TX11Visual& Visual, int Dpi) : Visual(Visual), Dpi(Dpi) {}
  ~TX11Font();
  TX11Font(const TX11Font&) = delete;
  TX11Font& operator=(const TX11Font&) = delete;

  // Opens the font and its colour on first use, else the X server's font 'fixed'; false where
  // neither can be had, and then nothing is drawn and texts have no width. A missing font is
  // said once on standard error.
  bool Ensure();
  int Width(const std::string& Text) const;
  int LineHeight() const;
  // Y is the top of the line.
  void Draw(XftDraw* Draw, int X, int Y, const std::string& Text) const;

 private:
  const TX11Visual& Visual;
  const int Dpi;
  XftFont* Font = nullptr;
  XftColor Color{};
  bool HaveColor = false;
  XFontStruct* CoreFont = nullptr;  // where Xft has no font
  bool Tried = false;               // the fonts were looked for
};

}  // namespace vcl
