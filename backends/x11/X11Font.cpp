// The texts' font, opened at the screen's scale; the X server's font where Xft has none.
#include "backends/x11/X11Font.h"

#include <cstdio>
#include <vector>

#include "backends/desktop/RuntimeLibrary.h"
#include "backends/x11/X11Visual.h"
#include "vcl/Scale.h"
#include "vcl/backend/Backend.h"

namespace vcl {

namespace {

constexpr const char* XftSoname = "libXft.so.2";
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

// Every Xft function is called through this table.
// clang-format off
#define VELTRIX_XFT_FUNCTIONS(F) \
  F(XftFontOpenName) \
  F(XftFontClose) \
  F(XftColorAllocValue) \
  F(XftColorFree) \
  F(XftTextExtentsUtf8) \
  F(XftDrawCreate) \
  F(XftDrawDestroy) \
  F(XftDrawStringUtf8)
// clang-format on
VELTRIX_LIBRARY_TABLE(TXftLibrary, VELTRIX_XFT_FUNCTIONS)

// One per process; its functions are null until LoadXft has succeeded.
TXftLibrary Xft;

// Loads Xft once; what went wrong where it cannot be loaded, else null. Kept loaded to the end,
// as fontconfig keeps its caches for the life of the process.
const char* LoadXft() {
  static const std::string Failure = []() -> std::string {
    void* Library = dlopen(XftSoname, RTLD_NOW | RTLD_LOCAL);
    if (!Library) {
      const char* Why = dlerror();
      return Why ? Why : "not found";
    }
    if (Xft.Load(Library)) return {};
    Xft = {};
    return "a function is missing";
  }();
  return Failure.empty() ? nullptr : Failure.c_str();
}

}  // namespace

TX11Font::~TX11Font() {
  if (HaveColor) Xft.XftColorFree(Visual.Dpy, Visual.Vis, Visual.Cmap, &Color);
  if (Font) Xft.XftFontClose(Visual.Dpy, Font);
  if (CoreFont) XFreeFont(Visual.Dpy, CoreFont);
}

// Nine points at the screen's dots per inch, said outright so that a screen whose Xft.dpi was
// refused draws its text at the same scale as its pictures.
bool TX11Font::Ensure() {
  if (!Tried) {
    Tried = true;
    const char* NotLoaded = LoadXft();
    if (!NotLoaded) {
      const std::string Name = std::string(TextFontName) + ":dpi=" + std::to_string(Dpi);
      Font = Xft.XftFontOpenName(Visual.Dpy, Visual.ScreenNo, Name.c_str());
    }
    if (!Font) {
      CoreFont = XLoadQueryFont(Visual.Dpy, CoreFontName);
      const char* Then = CoreFont
                             ? "the texts are drawn in the X server's font 'fixed'"
                             : "the X server has no font 'fixed' either: the boxes show no texts";
      if (NotLoaded)
        std::fprintf(stderr, "veltrix: cannot load %s (%s); %s\n", XftSoname, NotLoaded, Then);
      else
        std::fprintf(stderr, "veltrix: Xft finds no font '%s'; %s\n", TextFontName, Then);
    }
  }
  if (Font && !HaveColor) {
    const TColor Text = DefaultSysColor(COLOR_INFOTEXT);
    XRenderColor Value{static_cast<unsigned short>(GetRValue(Text) * 0x101),
                       static_cast<unsigned short>(GetGValue(Text) * 0x101),
                       static_cast<unsigned short>(GetBValue(Text) * 0x101), 0xFFFF};
    HaveColor = Xft.XftColorAllocValue(Visual.Dpy, Visual.Vis, Visual.Cmap, &Value, &Color);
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
  Xft.XftTextExtentsUtf8(Visual.Dpy, Font, reinterpret_cast<const FcChar8*>(Text.data()),
                         static_cast<int>(Text.size()), &Extents);
  return Extents.xOff;
}

int TX11Font::LineHeight() const {
  if (Font) return Font->ascent + Font->descent;
  if (CoreFont) return CoreFont->ascent + CoreFont->descent;
  return ScaleForDpi(Dpi).ToDevice(NoFontLineHeight);
}

XftDraw* TX11Font::NewDrawing(Window W) const {
  return Font ? Xft.XftDrawCreate(Visual.Dpy, W, Visual.Vis, Visual.Cmap) : nullptr;
}

void TX11Font::FreeDrawing(XftDraw* Drawing) const {
  if (Drawing) Xft.XftDrawDestroy(Drawing);
}

void TX11Font::Draw(Window W, XftDraw* Drawing, int X, int Y, const std::string& Text) const {
  if (CoreFont) {
    XGCValues Values{};
    Values.font = CoreFont->fid;
    Values.foreground = Visual.PixelOf(DefaultSysColor(COLOR_INFOTEXT));
    GC TextGc = XCreateGC(Visual.Dpy, W, GCFont | GCForeground, &Values);
    const std::vector<XChar2b> Codes = CoreCodes(Text);
    XDrawString16(Visual.Dpy, W, TextGc, X, Y + CoreFont->ascent, Codes.data(),
                  static_cast<int>(Codes.size()));
    XFreeGC(Visual.Dpy, TextGc);
    return;
  }
  if (!Font || !HaveColor || !Drawing) return;
  Xft.XftDrawStringUtf8(Drawing, &Color, Font, X, Y + Font->ascent,
                        reinterpret_cast<const FcChar8*>(Text.data()),
                        static_cast<int>(Text.size()));
}

}  // namespace vcl
