// The one font all texts are drawn in, the hint's and the message box's, with its colour.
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

  // Opens the font and its colour on first use; false where either cannot be had.
  bool Ensure();
  // These need Ensure() to have succeeded.
  int Width(const std::string& Text) const;
  int LineHeight() const { return Font->ascent + Font->descent; }
  // Y is the top of the line.
  void Draw(XftDraw* Draw, int X, int Y, const std::string& Text) const;

 private:
  const TX11Visual& Visual;
  const int Dpi;
  XftFont* Font = nullptr;
  XftColor Color{};
  bool HaveColor = false;
};

}  // namespace vcl
