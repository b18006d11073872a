// The one font all texts are drawn in, the hint's and the message box's, with its colour. Where
// Xft finds no font, the X server's own font draws them; where it has none either, the boxes
// still show, without their texts.
#include <cstdio>
#include <string>
#include <vector>

#include "backends/x11/X11Backend.h"

namespace vcl {

namespace {

constexpr const char* TextFontName = "sans-9";
constexpr const char* CoreFontName = "fixed";  // an alias every X server's font path has

// The text's characters as a core font's two-byte codes: UCS-2 for a font of ISO 10646, Latin-1
// for one of ISO 8859-1. A character beyond the Basic Multilingual Plane, or a byte that is no
// UTF-8, shows as '?'.
std::vector<XChar2b> CoreCodes(const std::string& Text) {
  std::vector<XChar2b> Codes;
  for (size_t I = 0; I < Text.size();) {
    const unsigned char Lead = static_cast<unsigned char>(Text[I]);
    const int Length = Lead < 0x80 ? 1 : (Lead >> 5) == 6 ? 2 : (Lead >> 4) == 14 ? 3 : 0;
    unsigned Code = Length == 1 ? Lead : Length == 2 ? Lead & 0x1F : Lead & 0x0F;
    bool Valid = Length > 0 && I + Length <= Text.size();
    for (int K = 1; Valid && K < Length; ++K) {
      const unsigned char Next = static_cast<unsigned char>(Text[I + K]);
      Valid = (Next >> 6) == 2;
      Code = Code << 6 | (Next & 0x3F);
    }
    if (!Valid) Code = '?';
    Codes.push_back({static_cast<unsigned char>(Code >> 8), static_cast<unsigned char>(Code)});
    I += Valid ? Length : 1;
  }
  return Codes;
}

}  // namespace

// Nine points at the screen's dots per inch, said outright so that a screen whose Xft.dpi was
// refused draws its text at the same scale as its pictures. A font that cannot be had is said
// once on standard error.
bool TX11Backend::EnsureFont() {
  if (!Font && !CoreFont && !FontMissing) {
    const std::string Name = std::string(TextFontName) + ":dpi=" + std::to_string(DeviceScale.Dpi);
    Font = XftFontOpenName(Dpy, ScreenNo, Name.c_str());
    if (!Font) CoreFont = XLoadQueryFont(Dpy, CoreFontName);
    FontMissing = !Font && !CoreFont;
    if (!Font)
      std::fprintf(stderr, "veltrix: Xft finds no font '%s'; %s\n", TextFontName,
                   CoreFont ? "the texts are drawn in the X server's font 'fixed'"
                            : "the X server has no font 'fixed' either: the boxes show no texts");
  }
  if (Font && !HaveTextColor) {
    const TColor Text = SysColor(COLOR_INFOTEXT);
    XRenderColor Value{static_cast<unsigned short>(GetRValue(Text) * 0x101),
                       static_cast<unsigned short>(GetGValue(Text) * 0x101),
                       static_cast<unsigned short>(GetBValue(Text) * 0x101), 0xFFFF};
    HaveTextColor = XftColorAllocValue(Dpy, Vis, Cmap, &Value, &TextColor);
  }
  return (Font && HaveTextColor) || CoreFont;
}

int TX11Backend::LineHeight() const {
  if (Font) return Font->ascent + Font->descent;
  return CoreFont ? CoreFont->ascent + CoreFont->descent : Px(13);
}

int TX11Backend::TextWidth(const std::string& Text) {
  if (CoreFont) {
    const std::vector<XChar2b> Codes = CoreCodes(Text);
    return XTextWidth16(CoreFont, Codes.data(), static_cast<int>(Codes.size()));
  }
  if (!Font) return 0;
  XGlyphInfo Extents{};
  XftTextExtentsUtf8(Dpy, Font, reinterpret_cast<const FcChar8*>(Text.data()),
                     static_cast<int>(Text.size()), &Extents);
  return Extents.xOff;
}

// Y is the top of the line.
void TX11Backend::DrawText(XftDraw* Draw, int X, int Y, const std::string& Text) {
  if (CoreFont) {
    const Drawable Target = XftDrawDrawable(Draw);
    XGCValues Values{};
    Values.font = CoreFont->fid;
    Values.foreground = PixelOf(SysColor(COLOR_INFOTEXT));
    GC TextGc = XCreateGC(Dpy, Target, GCFont | GCForeground, &Values);
    const std::vector<XChar2b> Codes = CoreCodes(Text);
    XDrawString16(Dpy, Target, TextGc, X, Y + CoreFont->ascent, Codes.data(),
                  static_cast<int>(Codes.size()));
    XFreeGC(Dpy, TextGc);
    return;
  }
  if (!Font) return;
  XftDrawStringUtf8(Draw, &TextColor, Font, X, Y + Font->ascent,
                    reinterpret_cast<const FcChar8*>(Text.data()), static_cast<int>(Text.size()));
}

}  // namespace vcl
