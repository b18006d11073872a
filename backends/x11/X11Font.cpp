// The texts' font, opened at the screen's scale; the X server's font where Xft has none.
#include "backends/x11/X11Font.h"

#include <cstdio>
#include <vector>

#include "backends/x11/X11Visual.h"
#include "vcl/Scale.h"
#include "vcl/backend/Backend.h"

namespace vcl {

namespace {

constexpr const char* TextFontName = "sans-9";
constexpr const char* CoreFontName = "fixed";  // an alias every X server's font path has
constexpr int NoFontLineHeight = 13;           // in 96-dpi units, where no font can be had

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

TX11Font::~TX11Font() {
  if (HaveColor) XftColorFree(Visual.Dpy, Visual.Vis, Visual.Cmap, &Color);
  if (Font) XftFontClose(Visual.Dpy, Font);
  if (CoreFont) XFreeFont(Visual.Dpy, CoreFont);
}

// Nine points at the screen's dots per inch, said outright so that a screen whose Xft.dpi was
// refused draws its text at the same scale as its pictures.
bool TX11Font::Ensure() {
  if (!Tried) {
    Tried = true;
    const std::string Name = std::string(TextFontName) + ":dpi=" + std::to_string(Dpi);
    Font = XftFontOpenName(Visual.Dpy, Visual.ScreenNo, Name.c_str());
    if (!Font) {
      CoreFont = XLoadQueryFont(Visual.Dpy, CoreFontName);
      std::fprintf(stderr, "veltrix: Xft finds no font '%s'; %s\n", TextFontName,
                   CoreFont ? "the texts are drawn in the X server's font 'fixed'"
                            : "the X server has no font 'fixed' either: the boxes show no texts");
    }
  }
  if (Font && !HaveColor) {
    const TColor Text = DefaultSysColor(COLOR_INFOTEXT);
    XRenderColor Value{static_cast<unsigned short>(GetRValue(Text) * 0x101),
                       static_cast<unsigned short>(GetGValue(Text) * 0x101),
                       static_cast<unsigned short>(GetBValue(Text) * 0x101), 0xFFFF};
    HaveColor = XftColorAllocValue(Visual.Dpy, Visual.Vis, Visual.Cmap, &Value, &Color);
  }
  return (Font && HaveColor) || CoreFont;
}

int TX11Font::Width(const std::string& Text) const {
  if (CoreFont) {
    const std::vector<XChar2b> Codes = CoreCodes(Text);
    return XTextWidth16(CoreFont, Codes.data(), static_cast<int>(Codes.size()));
  }
  if (!Font) return 0;
  XGlyphInfo Extents{};
  XftTextExtentsUtf8(Visual.Dpy, Font, reinterpret_cast<const FcChar8*>(Text.data()),
                     static_cast<int>(Text.size()), &Extents);
  return Extents.xOff;
}

int TX11Font::LineHeight() const {
  if (Font) return Font->ascent + Font->descent;
  if (CoreFont) return CoreFont->ascent + CoreFont->descent;
  return ScaleForDpi(Dpi).ToDevice(NoFontLineHeight);
}

void TX11Font::Draw(XftDraw* Draw, int X, int Y, const std::string& Text) const {
  if (CoreFont) {
    const Drawable Target = XftDrawDrawable(Draw);
    XGCValues Values{};
    Values.font = CoreFont->fid;
    Values.foreground = Visual.PixelOf(DefaultSysColor(COLOR_INFOTEXT));
    GC TextGc = XCreateGC(Visual.Dpy, Target, GCFont | GCForeground, &Values);
    const std::vector<XChar2b> Codes = CoreCodes(Text);
    XDrawString16(Visual.Dpy, Target, TextGc, X, Y + CoreFont->ascent, Codes.data(),
                  static_cast<int>(Codes.size()));
    XFreeGC(Visual.Dpy, TextGc);
    return;
  }
  if (!Font || !HaveColor) return;
  XftDrawStringUtf8(Draw, &Color, Font, X, Y + Font->ascent,
                    reinterpret_cast<const FcChar8*>(Text.data()), static_cast<int>(Text.size()));
}

}  // namespace vcl
