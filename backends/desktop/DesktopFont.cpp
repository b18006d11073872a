// fontconfig picks the font and its rendering settings, as Xlib programs' text libraries have
// them; FreeType renders each glyph once into an 8-bit coverage bitmap, which is blended into
// the frame as the X server's render extension blends a glyph mask over its destination.
#include "backends/desktop/DesktopFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/desktop/RuntimeLibrary.h"

namespace vcl {

namespace {

constexpr const char* FontconfigSoname = "libfontconfig.so.1";
constexpr const char* FreetypeSoname = "libfreetype.so.6";
constexpr const char* TextFontName = "sans-9";

// Every fontconfig and FreeType function is called through these tables.
// clang-format off
#define VELTRIX_FONTCONFIG_FUNCTIONS(F) \
  F(FcNameParse) \
  F(FcPatternAddDouble) \
  F(FcConfigSubstitute) \
  F(FcDefaultSubstitute) \
  F(FcFontMatch) \
  F(FcPatternGetString) \
  F(FcPatternGetInteger) \
  F(FcPatternGetDouble) \
  F(FcPatternGetBool) \
  F(FcPatternDestroy)
#define VELTRIX_FREETYPE_FUNCTIONS(F) \
  F(FT_Init_FreeType) \
  F(FT_New_Face) \
  F(FT_Done_Face) \
  F(FT_Set_Char_Size) \
  F(FT_Select_Size) \
  F(FT_Get_Char_Index) \
  F(FT_Load_Glyph) \
  F(FT_Render_Glyph)
// clang-format on
VELTRIX_LIBRARY_TABLE(TFontconfigLibrary, VELTRIX_FONTCONFIG_FUNCTIONS)
VELTRIX_LIBRARY_TABLE(TFreetypeLibrary, VELTRIX_FREETYPE_FUNCTIONS)

// One of each per process; their functions are null until LoadLibraries has succeeded.
TFontconfigLibrary Fc;
TFreetypeLibrary Ft;
FT_Library Freetype = nullptr;

bool Load(const char* Soname, std::string& Failure, auto& Table) {
  void* Library = dlopen(Soname, RTLD_NOW | RTLD_LOCAL);
  const char* Why = Library ? nullptr : dlerror();
  if (Library && Table.Load(Library)) return true;
  Failure = "cannot load " + std::string(Soname) + " (" +
            (Library ? "a function is missing"
             : Why   ? Why
                     : "not found") +
            ")";
  return false;
}

// Loads both once; what went wrong where they cannot be had, else empty.
const std::string& LoadLibraries() {
  static const std::string Failure = [] {
    std::string Why;
    if (!Load(FontconfigSoname, Why, Fc) || !Load(FreetypeSoname, Why, Ft)) {
      Fc = {};
      Ft = {};
    } else if (Ft.FT_Init_FreeType(&Freetype) != 0) {
      Why = "FreeType does not start";
    }
    return Why;
  }();
  return Failure;
}

// Said once, whatever the number of fonts opened.
void SayBuiltIn(const std::string& Why) {
  static bool Said = false;
  if (std::exchange(Said, true)) return;
  std::fprintf(stderr, "veltrix: %s; the texts are drawn in the built-in font\n", Why.c_str());
}

// The rendering the matched pattern asks for, as FreeType's load flags.
FT_Int32 LoadFlagsOf(FcPattern* Match) {
  FcBool Antialias = FcTrue, Hinting = FcTrue, Autohint = FcFalse, Bitmaps = FcTrue;
  int HintStyle = FC_HINT_FULL;
  Fc.FcPatternGetBool(Match, FC_ANTIALIAS, 0, &Antialias);
  Fc.FcPatternGetBool(Match, FC_HINTING, 0, &Hinting);
  Fc.FcPatternGetBool(Match, FC_AUTOHINT, 0, &Autohint);
  Fc.FcPatternGetBool(Match, FC_EMBEDDED_BITMAP, 0, &Bitmaps);
  Fc.FcPatternGetInteger(Match, FC_HINT_STYLE, 0, &HintStyle);
  FT_Int32 Flags = FT_LOAD_DEFAULT;
  if (Antialias && !Bitmaps) Flags |= FT_LOAD_NO_BITMAP;
  if (!Hinting) Flags |= FT_LOAD_NO_HINTING;
  if (!Antialias)
    Flags |= FT_LOAD_TARGET_MONO;
  else if (HintStyle == FC_HINT_NONE)
    Flags |= FT_LOAD_NO_HINTING;
  else if (HintStyle == FC_HINT_SLIGHT)
    Flags |= FT_LOAD_TARGET_LIGHT;
  if (Autohint) Flags |= FT_LOAD_FORCE_AUTOHINT;
  return Flags;
}

// x * y / 255, rounded, as the render extension multiplies 8-bit values.
std::uint8_t Multiply(unsigned X, unsigned Y) {
  const unsigned T = X * Y + 0x80;
  return static_cast<std::uint8_t>(((T >> 8) + T) >> 8);
}

// The next character of UTF-8 Text from At; a byte that starts no character is taken as Latin-1.
std::uint32_t NextCharacter(const std::string& Text, std::size_t& At) {
  const auto Lead = static_cast<unsigned char>(Text[At++]);
  const int Length = Lead < 0xC0 ? 0 : Lead < 0xE0 ? 1 : Lead < 0xF0 ? 2 : 3;
  std::uint32_t Code = Length == 0 ? Lead : Lead & (0x3F >> Length);
  for (int K = 0; K < Length; ++K) {
    if (At >= Text.size() || (static_cast<unsigned char>(Text[At]) >> 6) != 2) return 0xFFFD;
    Code = Code << 6 | (static_cast<unsigned char>(Text[At++]) & 0x3F);
  }
  return Code;
}

class TDesktopFont final : public TTextFont {
 public:
  TDesktopFont(FT_Face Face, FT_Int32 LoadFlags) : FFace(Face), FLoadFlags(LoadFlags) {
    const FT_Size_Metrics& M = Face->size->metrics;
    FAscent = static_cast<int>(M.ascender >> 6);
    FDescent = static_cast<int>(-(M.descender >> 6));
  }
  ~TDesktopFont() override { Ft.FT_Done_Face(FFace); }
  TDesktopFont(const TDesktopFont&) = delete;
  TDesktopFont& operator=(const TDesktopFont&) = delete;

  int TextWidth(const std::string& Text) override {
    int Width = 0;
    for (std::size_t At = 0; At < Text.size();) Width += Glyph(NextCharacter(Text, At)).Advance;
    return Width;
  }
  int LineHeight() override { return FAscent + FDescent; }

  // The glyphs' coverage is added up (saturating) into one mask for the line, which is then
  // blended once: where two glyphs overlap, the render extension does the same.
  void DrawText(TFramebuffer& Frame, const TRect& Clip, TPoint At, const std::string& Text,
                TColor Color) override {
    const TRect Area = Clip.Intersect(Frame.Bounds());
    if (Area.IsEmpty()) return;
    std::vector<std::uint8_t>& Mask = FMask;
    Mask.assign(static_cast<std::size_t>(Area.Width()) * Area.Height(), 0);
    int PenX = At.X;
    const int Baseline = At.Y + FAscent;
    for (std::size_t Next = 0; Next < Text.size();) {
      const TGlyph& G = Glyph(NextCharacter(Text, Next));
      const TRect Placed = TRect{PenX + G.Left, Baseline - G.Top, PenX + G.Left + G.Width,
                                 Baseline - G.Top + G.Height}
                               .Intersect(Area);
      for (int Y = Placed.Top; Y < Placed.Bottom; ++Y)
        for (int X = Placed.Left; X < Placed.Right; ++X) {
          const unsigned Cover = G.Coverage[static_cast<std::size_t>(
              (Y - (Baseline - G.Top)) * G.Width + X - (PenX + G.Left))];
          std::uint8_t& M =
              Mask[static_cast<std::size_t>((Y - Area.Top) * Area.Width() + X - Area.Left)];
          M = static_cast<std::uint8_t>(std::min(255u, M + Cover));
        }
      PenX += G.Advance;
    }
    const std::uint8_t Ink[3] = {GetBValue(Color), GetGValue(Color), GetRValue(Color)};
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
      for (int X = Area.Left; X < Area.Right; ++X) {
        const unsigned Cover =
            Mask[static_cast<std::size_t>((Y - Area.Top) * Area.Width() + X - Area.Left)];
        if (Cover == 0) continue;
        std::uint8_t* P = Frame.At(X, Y);
        for (int C = 0; C < 3; ++C)
          P[C] = static_cast<std::uint8_t>(Multiply(Ink[C], Cover) + Multiply(P[C], 255 - Cover));
      }
  }

 private:
  struct TGlyph {
    int Left = 0, Top = 0, Width = 0, Height = 0, Advance = 0;
    std::vector<std::uint8_t> Coverage;  // Width x Height, 0 to 255
  };

  // Rendered at its first use and kept: a few dozen characters serve every text.
  const TGlyph& Glyph(std::uint32_t Code) {
    auto [It, New] = FGlyphs.try_emplace(Code);
    if (!New) return It->second;
    TGlyph& G = It->second;
    if (Ft.FT_Load_Glyph(FFace, Ft.FT_Get_Char_Index(FFace, Code), FLoadFlags) != 0) return G;
    FT_GlyphSlot Slot = FFace->glyph;
    const bool Mono = (FLoadFlags & FT_LOAD_TARGET_MONO) == FT_LOAD_TARGET_MONO;
    if (Slot->format != FT_GLYPH_FORMAT_BITMAP &&
        Ft.FT_Render_Glyph(Slot, Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
      return G;
    G.Advance = static_cast<int>((Slot->advance.x + 32) >> 6);
    const FT_Bitmap& B = Slot->bitmap;
    if (B.pixel_mode != FT_PIXEL_MODE_GRAY && B.pixel_mode != FT_PIXEL_MODE_MONO) return G;
    G.Left = Slot->bitmap_left;
    G.Top = Slot->bitmap_top;
    G.Width = static_cast<int>(B.width);
    G.Height = static_cast<int>(B.rows);
    G.Coverage.resize(static_cast<std::size_t>(G.Width) * G.Height);
    for (int Row = 0; Row < G.Height; ++Row) {
      const unsigned char* Line = B.buffer + static_cast<std::ptrdiff_t>(Row) * B.pitch;
      for (int Col = 0; Col < G.Width; ++Col)
        G.Coverage[static_cast<std::size_t>(Row * G.Width + Col)] =
            B.pixel_mode == FT_PIXEL_MODE_MONO ? (Line[Col / 8] >> (7 - Col % 8) & 1 ? 255 : 0)
                                               : Line[Col];
    }
    return G;
  }

  FT_Face FFace;
  FT_Int32 FLoadFlags;
  int FAscent = 0, FDescent = 0;
  std::unordered_map<std::uint32_t, TGlyph> FGlyphs;
  std::vector<std::uint8_t> FMask;  // a line's coverage, kept between lines
};

}  // namespace

// Nine points at the screen's dots per inch, said outright so that a screen whose dpi setting was
// refused draws its text at the same scale as its pictures.
std::unique_ptr<TTextFont> OpenDesktopFont(int Dpi) {
  if (const std::string& Failure = LoadLibraries(); !Failure.empty()) {
    SayBuiltIn(Failure);
    return nullptr;
  }
  FcPattern* Pattern = Fc.FcNameParse(reinterpret_cast<const FcChar8*>(TextFontName));
  if (!Pattern) return nullptr;
  Fc.FcPatternAddDouble(Pattern, FC_DPI, Dpi);
  Fc.FcConfigSubstitute(nullptr, Pattern, FcMatchPattern);
  Fc.FcDefaultSubstitute(Pattern);
  FcResult Result;
  FcPattern* Match = Fc.FcFontMatch(nullptr, Pattern, &Result);
  Fc.FcPatternDestroy(Pattern);
  FcChar8* File = nullptr;
  int Index = 0;
  double PixelSize = 0;
  FT_Face Face = nullptr;
  if (Match && Fc.FcPatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch &&
      Fc.FcPatternGetDouble(Match, FC_PIXEL_SIZE, 0, &PixelSize) == FcResultMatch) {
    Fc.FcPatternGetInteger(Match, FC_INDEX, 0, &Index);
    if (Ft.FT_New_Face(Freetype, reinterpret_cast<const char*>(File), Index, &Face) != 0)
      Face = nullptr;
  }
  // A font of bitmaps alone has the sizes it has: the first is taken where none is asked for.
  if (Face &&
      Ft.FT_Set_Char_Size(Face, 0, static_cast<FT_F26Dot6>(PixelSize * 64 + 0.5), 0, 0) != 0 &&
      (Face->num_fixed_sizes == 0 || Ft.FT_Select_Size(Face, 0) != 0)) {
    Ft.FT_Done_Face(Face);
    Face = nullptr;
  }
  const FT_Int32 Flags = Face ? LoadFlagsOf(Match) : 0;
  if (Match) Fc.FcPatternDestroy(Match);
  if (!Face) {
    SayBuiltIn("fontconfig finds no font '" + std::string(TextFontName) + "'");
    return nullptr;
  }
  return std::make_unique<TDesktopFont>(Face, Flags);
}

}  // namespace vcl
