// The one font all texts are drawn in, the hint's and the message box's, with its colour; and
// Xft, which draws them, loaded with the font.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "backends/x11/X11Backend.h"
#include "backends/x11/X11Text.h"

namespace vcl {

namespace {

constexpr const char* TextFontName = "sans-9";
constexpr const char* XftSoname = "libXft.so.2";

}  // namespace

TXftLibrary Xft;

bool LoadXft() {
  static const bool Loaded = [] {
    // Kept loaded to the end, as fontconfig keeps its caches for the life of the process.
    void* Library = dlopen(XftSoname, RTLD_NOW | RTLD_LOCAL);
    bool All = Library != nullptr;
#define VELTRIX_LOAD(Name) \
  All = All && (Xft.Name = reinterpret_cast<decltype(Xft.Name)>(dlsym(Library, #Name)));
    VELTRIX_XFT_FUNCTIONS(VELTRIX_LOAD)
#undef VELTRIX_LOAD
    if (!All) {
      std::fprintf(stderr, "veltrix: cannot load %s (%s); no tooltips or message boxes are shown\n",
                   XftSoname, Library ? "a function is missing" : dlerror());
      Xft = {};
    }
    return All;
  }();
  return Loaded;
}

// Nine points at the screen's dots per inch, said outright so that a screen whose Xft.dpi was
// refused draws its text at the same scale as its pictures.
bool TX11Backend::EnsureFont() {
  if (!LoadXft()) return false;
  if (!Font) {
    const std::string Name = std::string(TextFontName) + ":dpi=" + std::to_string(DeviceScale.Dpi);
    Font = Xft.XftFontOpenName(Dpy, ScreenNo, Name.c_str());
  }
  if (Font && !HaveTextColor) {
    const TColor Text = SysColor(COLOR_INFOTEXT);
    XRenderColor Value{static_cast<unsigned short>(GetRValue(Text) * 0x101),
                       static_cast<unsigned short>(GetGValue(Text) * 0x101),
                       static_cast<unsigned short>(GetBValue(Text) * 0x101), 0xFFFF};
    HaveTextColor = Xft.XftColorAllocValue(Dpy, Vis, Cmap, &Value, &TextColor);
  }
  return Font && HaveTextColor;
}

int TX11Backend::TextWidth(const std::string& Text) {
  XGlyphInfo Extents{};
  Xft.XftTextExtentsUtf8(Dpy, Font, reinterpret_cast<const FcChar8*>(Text.data()),
                         static_cast<int>(Text.size()), &Extents);
  return Extents.xOff;
}

// Y is the top of the line.
void TX11Backend::DrawText(XftDraw* Draw, int X, int Y, const std::string& Text) {
  Xft.XftDrawStringUtf8(Draw, &TextColor, Font, X, Y + Font->ascent,
                        reinterpret_cast<const FcChar8*>(Text.data()),
                        static_cast<int>(Text.size()));
}

}  // namespace vcl
