// The one font all texts are drawn in, the hint's and the message box's, with its colour.
#include <string>

#include "backends/x11/X11Backend.h"

namespace vcl {

namespace {

constexpr const char* TextFontName = "sans-9";

}  // namespace

// Nine points at the screen's dots per inch, said outright so that a screen whose Xft.dpi was
// refused draws its text at the same scale as its pictures.
bool TX11Backend::EnsureFont() {
  if (!Font) {
    const std::string Name = std::string(TextFontName) + ":dpi=" + std::to_string(DeviceScale.Dpi);
    Font = XftFontOpenName(Dpy, ScreenNo, Name.c_str());
  }
  if (Font && !HaveTextColor) {
    const TColor Text = SysColor(COLOR_INFOTEXT);
    XRenderColor Value{static_cast<unsigned short>(GetRValue(Text) * 0x101),
                       static_cast<unsigned short>(GetGValue(Text) * 0x101),
                       static_cast<unsigned short>(GetBValue(Text) * 0x101), 0xFFFF};
    HaveTextColor = XftColorAllocValue(Dpy, Vis, Cmap, &Value, &TextColor);
  }
  return Font && HaveTextColor;
}

int TX11Backend::TextWidth(const std::string& Text) {
  XGlyphInfo Extents{};
  XftTextExtentsUtf8(Dpy, Font, reinterpret_cast<const FcChar8*>(Text.data()),
                     static_cast<int>(Text.size()), &Extents);
  return Extents.xOff;
}

// Y is the top of the line.
void TX11Backend::DrawText(XftDraw* Draw, int X, int Y, const std::string& Text) {
  XftDrawStringUtf8(Draw, &TextColor, Font, X, Y + Font->ascent,
                    reinterpret_cast<const FcChar8*>(Text.data()), static_cast<int>(Text.size()));
}

}  // namespace vcl
