#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tools/HintRenderer.h"

namespace {

using vcl::TFramebuffer;
using vcl::TPoint;
using vcl::TRect;

constexpr vcl::TColor Paper =
    vcl::RGB(0, 128, 0);  // the frame before the hint, unlike any hint colour
constexpr vcl::TColor Background = vcl::RGB(255, 255, 225);
constexpr vcl::TColor Ink = vcl::clBlack;

// A box is the text plus 3 px padding and a 1 px border on each side; glyphs advance 6 px,
// stand 8 px tall (descender row included), and the last one has no gap after it.
constexpr int BoxWidth(int Characters) { return Characters * 6 - 1 + 8; }
constexpr int BoxHeight = 16;
constexpr int TextInset = 4;

TFramebuffer MakeFrame(int Width, int Height) {
  TFramebuffer F(Width, Height);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      std::uint8_t* P = F.At(X, Y);
      P[0] = vcl::GetBValue(Paper);
      P[1] = vcl::GetGValue(Paper);
      P[2] = vcl::GetRValue(Paper);
    }
  return F;
}

// The smallest rectangle holding every pixel the hint changed.
TRect Painted(const TFramebuffer& F) {
  TRect R{F.Width, F.Height, 0, 0};
  for (int Y = 0; Y < F.Height; ++Y)
    for (int X = 0; X < F.Width; ++X)
      if (F.Pixel(X, Y) != Paper) {
        R.Left = std::min(R.Left, X);
        R.Top = std::min(R.Top, Y);
        R.Right = std::max(R.Right, X + 1);
        R.Bottom = std::max(R.Bottom, Y + 1);
      }
  return R;
}

TEST(HintRenderer, BoxHasBorderAroundPaleYellowPadding) {
  TFramebuffer F = MakeFrame(100, 40);
  vcl::DrawHint(F, "Hi", {10, 5});

  const TRect Box{10, 5, 10 + BoxWidth(2), 5 + BoxHeight};
  EXPECT_EQ(Painted(F), Box);
  for (int Y = Box.Top; Y < Box.Bottom; ++Y)
    for (int X = Box.Left; X < Box.Right; ++X) {
      const bool Outline =
          X == Box.Left || X == Box.Right - 1 || Y == Box.Top || Y == Box.Bottom - 1;
      const bool Padding = X < Box.Left + TextInset || X >= Box.Right - TextInset ||
                           Y < Box.Top + TextInset || Y >= Box.Bottom - TextInset;
      if (Outline) {
        EXPECT_EQ(F.Pixel(X, Y), Ink) << X << "," << Y;
      } else if (Padding) {
        EXPECT_EQ(F.Pixel(X, Y), Background) << X << "," << Y;
      }
    }
}

TEST(HintRenderer, BoxMovesAsLittleAsNeededToStayInside) {
  const int W = BoxWidth(4);
  struct Case {
    const char* Name;
    TPoint Pos;
    TPoint Expected;
  } Cases[] = {
      {"fits", {20, 10}, {20, 10}},
      {"touches the corner", {100 - W, 60 - BoxHeight}, {100 - W, 60 - BoxHeight}},
      {"past the right", {95, 10}, {100 - W, 10}},
      {"past the bottom", {20, 55}, {20, 60 - BoxHeight}},
      {"past both", {99, 59}, {100 - W, 60 - BoxHeight}},
      {"above and left", {-7, -3}, {0, 0}},
  };
  for (const Case& C : Cases) {
    TFramebuffer F = MakeFrame(100, 60);
    vcl::DrawHint(F, "Open", C.Pos);
    const TRect Expected{C.Expected.X, C.Expected.Y, C.Expected.X + W, C.Expected.Y + BoxHeight};
    EXPECT_EQ(Painted(F), Expected) << C.Name;
  }
}

TEST(HintRenderer, FrameSmallerThanBoxShowsItsTopLeftClipped) {
  TFramebuffer F = MakeFrame(12, 10);
  vcl::DrawHint(F, "A long hint text", {5, 5});
  EXPECT_EQ(F.Pixel(0, 0), Ink);
  EXPECT_EQ(F.Pixel(1, 1), Background);
  EXPECT_EQ(F.Pixel(11, 0), Ink);
  EXPECT_EQ(F.Pixel(0, 9), Ink);
}

// Black pixels among the text area of a one-character hint, as rows of '#' and '.'.
std::string InkedCell(const std::string& Text) {
  TFramebuffer F = MakeFrame(40, 30);
  vcl::DrawHint(F, Text, {0, 0});
  std::string Cell;
  for (int Y = 1; Y < BoxHeight - 1; ++Y) {
    for (int X = 1; X < BoxWidth(1) - 1; ++X) Cell += F.Pixel(X, Y) == Ink ? '#' : '.';
    Cell += '\n';
  }
  return Cell;
}

TEST(HintRenderer, GlyphsInkTheirCellOnly) {
  // Each row spans the padding, the 5-pixel glyph, and the padding again.
  EXPECT_EQ(InkedCell("-"),
            "...........\n"
            "...........\n"
            "...........\n"
            "...........\n"
            "...........\n"
            "...........\n"
            "...#####...\n"
            "...........\n"
            "...........\n"
            "...........\n"
            "...........\n"
            "...........\n"
            "...........\n"
            "...........\n");
  EXPECT_EQ(InkedCell("I"),
            "...........\n"
            "...........\n"
            "...........\n"
            "....###....\n"
            ".....#.....\n"
            ".....#.....\n"
            ".....#.....\n"
            ".....#.....\n"
            ".....#.....\n"
            "....###....\n"
            "...........\n"
            "...........\n"
            "...........\n"
            "...........\n");
  std::string Blank;
  for (int Row = 0; Row < BoxHeight - 2; ++Row) Blank += "...........\n";
  EXPECT_EQ(InkedCell(" "), Blank) << "a space draws nothing";
}

TEST(HintRenderer, CharactersOutsideTheFontShowAsOneBoxEach) {
  const std::string Box = InkedCell("\x01");
  EXPECT_NE(Box, InkedCell(" "));
  EXPECT_EQ(InkedCell("\x7F"), Box);
  EXPECT_EQ(InkedCell("\xC3\xA9"), Box) << "a two-byte UTF-8 character is one cell";

  TFramebuffer F = MakeFrame(100, 30);
  vcl::DrawHint(F, "Caf\xC3\xA9", {0, 0});
  EXPECT_EQ(Painted(F).Width(), BoxWidth(4));
}

}  // namespace
