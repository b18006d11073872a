// The one font all texts are drawn in, the hint's and the message box's, with its colour. Xft,
// which draws it, is loaded with it, when the first text is drawn: the program links neither Xft
// nor fontconfig and freetype, which Xft brings, so that a start loads and relocates none of them
// before the first frame. Where Xft cannot be loaded or finds no font, the X server's own font
// draws the texts.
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
  // neither can be had, and then nothing is drawn and texts have no width. A missing library or
  // font is said once on standard error.
  bool Ensure();
  int Width(const std::string& Text) const;
  int LineHeight() const;

  // What a window's texts are drawn through, made after Ensure(): Xft's drawing of the window
  // where the font is Xft's, else nothing (null), which Draw takes too.
  XftDraw* NewDrawing(Window W) const;
  void FreeDrawing(XftDraw* Drawing) const;
  // On W, through its drawing. Y is the top of the line.
  void Draw(Window W, XftDraw* Drawing, int X, int Y, const std::string& Text) const;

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
