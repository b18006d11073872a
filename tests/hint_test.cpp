#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "backends/headless/HeadlessBackend.h"
#include "vcl/Hints.h"

namespace {

using vcl::TFramebuffer;
using vcl::TPoint;
using vcl::TRect;

constexpr vcl::TColor Paper =
    vcl::RGB(0, 128, 0);  // the frame before the hint, unlike any hint colour
constexpr vcl::TColor Background = vcl::RGB(255, 255, 225);
constexpr vcl::TColor Ink = vcl::clBlack;

// Glyphs advance 6 px, stand 8 px tall (descender row included), and the last one has no gap
// after it; the core puts 4 x 2 px of padding and a 1 px border around them at scale 1.
constexpr int BoxWidth(int Characters) { return Characters * 6 - 1 + 10; }
constexpr int BoxHeight = 14;
constexpr int TextInsetX = 5;
constexpr int TextInsetY = 3;

// The size of Text in the built-in font.
vcl::TSize HintTextSize(const std::string& Text, vcl::TScale Scale = {}) {
  const auto Font = vcl::MakeBitmapFont(Scale);
  return {Font->TextWidth(Text), Font->LineHeight()};
}

void DrawHint(TFramebuffer& Frame, const std::string& Text, const vcl::THintPlace& Place,
              vcl::TScale Scale = {}) {
  vcl::DrawHint(Frame, *vcl::MakeBitmapFont(Scale), Text, Place, Background, Ink);
}

// The hint for Text placed by the core's rule for a pointer at Pointer on a screen of Frame's
// size, in the frame's coordinates.
vcl::THintPlace Place(const TFramebuffer& Frame, const std::string& Text, TPoint Pointer,
                      vcl::TScale Scale = {}) {
  const TRect Screen{0, 0, Frame.Width, Frame.Height};
  return vcl::PlaceHint(Pointer, HintTextSize(Text, Scale), Scale, {{Screen, Screen, true}});
}

void Draw(TFramebuffer& Frame, const std::string& Text, TPoint Pointer, vcl::TScale Scale = {}) {
  DrawHint(Frame, Text, Place(Frame, Text, Pointer, Scale), Scale);
}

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

TEST(HintDrawing, BoxHasBorderAroundPaleYellowPadding) {
  TFramebuffer F = MakeFrame(100, 40);
  Draw(F, "Hi", {10, 5});  // 20 px below the pointer

  const TRect Box{10, 25, 10 + BoxWidth(2), 25 + BoxHeight};
  EXPECT_EQ(Painted(F), Box);
  for (int Y = Box.Top; Y < Box.Bottom; ++Y)
    for (int X = Box.Left; X < Box.Right; ++X) {
      const bool Outline =
          X == Box.Left || X == Box.Right - 1 || Y == Box.Top || Y == Box.Bottom - 1;
      const bool Padding = X < Box.Left + TextInsetX || X >= Box.Right - TextInsetX ||
                           Y < Box.Top + TextInsetY || Y >= Box.Bottom - TextInsetY;
      if (Outline) {
        EXPECT_EQ(F.Pixel(X, Y), Ink) << X << "," << Y;
      } else if (Padding) {
        EXPECT_EQ(F.Pixel(X, Y), Background) << X << "," << Y;
      }
    }
}

TEST(HintDrawing, TextAndBoxFollowTheScale) {
  EXPECT_EQ(HintTextSize("Open"), (vcl::TSize{23, 8}));
  EXPECT_EQ(HintTextSize("Open", vcl::TScale{192}), (vcl::TSize{46, 16}));
  EXPECT_EQ(HintTextSize("Open", vcl::TScale{144}), (vcl::TSize{35, 12}));
  EXPECT_EQ(HintTextSize(""), (vcl::TSize{0, 8}));

  TFramebuffer F = MakeFrame(200, 120);
  Draw(F, "Open", {10, 5}, vcl::TScale{192});
  EXPECT_EQ(Painted(F), (TRect{10, 45, 10 + 46 + 20, 45 + 16 + 12}));
  EXPECT_EQ(F.Pixel(11, 46), Ink) << "a border two pixels wide";
  EXPECT_EQ(F.Pixel(12, 47), Background);
}

TEST(HintDrawing, APlacePastTheFrameIsClipped) {
  TFramebuffer F = MakeFrame(12, 10);
  DrawHint(F, "A long hint text", {{5, 5, 5 + BoxWidth(16), 5 + BoxHeight}, 1, {5, 3}});
  EXPECT_EQ(Painted(F), (TRect{5, 5, 12, 10}));
  EXPECT_EQ(F.Pixel(5, 5), Ink);
  EXPECT_EQ(F.Pixel(6, 6), Background);
}

// Black pixels among the text area of a one-character hint, as rows of '#' and '.'.
std::string InkedCell(const std::string& Text) {
  TFramebuffer F = MakeFrame(40, 50);
  const vcl::THintPlace Where = Place(F, Text, {0, 0});
  DrawHint(F, Text, Where);
  std::string Cell;
  for (int Y = Where.Box.Top + 1; Y < Where.Box.Bottom - 1; ++Y) {
    for (int X = Where.Box.Left + 1; X < Where.Box.Right - 1; ++X)
      Cell += F.Pixel(X, Y) == Ink ? '#' : '.';
    Cell += '\n';
  }
  return Cell;
}

TEST(HintDrawing, GlyphsInkTheirCellOnly) {
  // Each row spans the padding, the 5-pixel glyph, and the padding again.
  EXPECT_EQ(InkedCell("-"),
            ".............\n"
            ".............\n"
            ".............\n"
            ".............\n"
            ".............\n"
            "....#####....\n"
            ".............\n"
            ".............\n"
            ".............\n"
            ".............\n"
            ".............\n"
            ".............\n");
  EXPECT_EQ(InkedCell("I"),
            ".............\n"
            ".............\n"
            ".....###.....\n"
            "......#......\n"
            "......#......\n"
            "......#......\n"
            "......#......\n"
            "......#......\n"
            ".....###.....\n"
            ".............\n"
            ".............\n"
            ".............\n");
  std::string Blank;
  for (int Row = 0; Row < BoxHeight - 2; ++Row) Blank += ".............\n";
  EXPECT_EQ(InkedCell(" "), Blank) << "a space draws nothing";
}

TEST(HintDrawing, CharactersOutsideTheFontShowAsOneBoxEach) {
  const std::string Box = InkedCell("\x01");
  EXPECT_NE(Box, InkedCell(" "));
  EXPECT_EQ(InkedCell("\x7F"), Box);
  EXPECT_EQ(InkedCell("\xC3\xA9"), Box) << "a two-byte UTF-8 character is one cell";

  TFramebuffer F = MakeFrame(100, 40);
  Draw(F, "Caf\xC3\xA9", {0, 0});
  EXPECT_EQ(Painted(F).Width(), BoxWidth(4));
}

// The hint window draws the hint into a popup of its own, placed in the window's client
// coordinates on the monitors around it, and the popup goes when the hint hides.
TEST(HintWindow, DrawsTheHintIntoAPopupPlacedAroundTheWindow) {
  vcl::THeadlessBackend Backend;
  Backend.Origin = {100, 50};
  vcl::THintWindow Hint(Backend);
  Hint.Show("Hi", {10, 5}, {});
  ASSERT_TRUE(Backend.HintVisible);
  EXPECT_EQ(Backend.HintText, "Hi");
  EXPECT_EQ(Backend.HintBox, (TRect{110, 75, 110 + BoxWidth(2), 75 + BoxHeight}));
  TFramebuffer Expected = MakeFrame(BoxWidth(2), BoxHeight);
  DrawHint(Expected, "Hi", {Expected.Bounds(), 1, {TextInsetX, TextInsetY}});
  ASSERT_EQ(Backend.HintScreen.Width, Expected.Width);
  for (int Y = 0; Y < Expected.Height; ++Y)
    for (int X = 0; X < Expected.Width; ++X)
      ASSERT_EQ(Backend.HintScreen.Pixel(X, Y), Expected.Pixel(X, Y)) << X << "," << Y;

  // Near the screen's bottom right corner it moves left and stands above the pointer.
  Hint.Show("Hi", {1024 - 100 - 3, 768 - 50 - 2}, {});
  EXPECT_EQ(Backend.HintBox, (TRect{1024 - BoxWidth(2), 766 - BoxHeight, 1024, 766}));
  Hint.Hide();
  EXPECT_FALSE(Backend.HintVisible);
  EXPECT_EQ(Backend.HintsShown, 2);
}

// A window system whose compositor places windows tells no monitors: the hint goes below the
// pointer, and the compositor keeps it on the screen.
TEST(HintWindow, WithoutMonitorsTheHintGoesBelowThePointer) {
  const vcl::THintPlace Place = vcl::PlaceHint({1000, 760}, {50, 8}, vcl::TScale{192}, {});
  EXPECT_EQ(Place.Box, (TRect{1000, 800, 1000 + 50 + 20, 800 + 8 + 12}));
}

}  // namespace
