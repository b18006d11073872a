// The texts' font, opened at the screen's scale.
#include "backends/x11/X11Font.h"

#include "backends/x11/X11Visual.h"
#include "vcl/backend/Backend.h"

namespace vcl {

namespace {

constexpr const char* TextFontName = "sans-9";

}  // namespace

TX11Font::~TX11Font() {
  if (HaveColor) XftColorFree(Visual.Dpy, Visual.Vis, Visual.Cmap, &Color);
  if (Font) XftFontClose(Visual.Dpy, Font);
}

// Nine points at the screen's dots per inch, said outright so that a screen whose Xft.dpi was
// refused draws its text at the same scale as its pictures.
bool TX11Font::Ensure() {
  if (!Font) {
    const std::string Name = std::string(TextFontName) + ":dpi=" + std::to_string(Dpi);
    Font = XftFontOpenName(Visual.Dpy, Visual.ScreenNo, Name.c_str());
  }
  if (Font && !HaveColor) {
    const TColor Text = DefaultSysColor(COLOR_INFOTEXT);
    XRenderColor Value{static_cast<unsigned short>(GetRValue(Text) * 0x101),
                       static_cast<unsigned short>(GetGValue(Text) * 0x101),
                       static_cast<unsigned short>(GetBValue(Text) * 0x101), 0xFFFF};
    HaveColor = XftColorAllocValue(Visual.Dpy, Visual.Vis, Visual.Cmap, &Value, &Color);
  }
  return Font && HaveColor;
}

int TX11Font::Width(const std::string& Text) const {
  XGlyphInfo Extents{};
  XftTextExtentsUtf8(Visual.Dpy, Font, reinterpret_cast<const FcChar8*>(Text.data()),
                     static_cast<int>(Text.size()), &Extents);
  return Extents.xOff;
}

void TX11Font::Draw(XftDraw* Draw, int X, int Y, const std::string& Text) const {
  XftDrawStringUtf8(Draw, &Color, Font, X, Y + Font->ascent,
                    reinterpret_cast<const FcChar8*>(Text.data()), static_cast<int>(Text.size()));
}

}  // namespace vcl
