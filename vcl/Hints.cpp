/*
 * Shows a hint either through the platform's own hint or, failing that, by measuring the text,
 * placing its box, painting a frame and presenting it in a popup.
 */
#include "vcl/Hints.h"

#include "vcl/Graphics.h"

namespace vcl {

void DrawHint(TFramebuffer& Frame, TTextFont& Font, const std::string& Text,
              const THintPlace& Place, TColor Background, TColor Ink) {
  const TRect& Box = Place.Box;
  const int B = Place.Border;
  // The border is what the second fill leaves of the first: a 100 by 20 box with Border 1 keeps a
  // one-pixel edge around 98 by 18.
  FillFrame(Frame, Box, Ink);
  FillFrame(Frame, {Box.Left + B, Box.Top + B, Box.Right - B, Box.Bottom - B}, Background);
  Font.DrawText(Frame, Box.Intersect(Frame.Bounds()),
                {Box.Left + Place.TextAt.X, Box.Top + Place.TextAt.Y}, Text, Ink);
}

TTextFont& THintWindow::Font(TScale Scale) {
  // A new scale replaces the font, ending references returned earlier.
  if (!FFont || FFontScale != Scale) {
    FFont = FBackend.OpenTextFont(Scale.Dpi);
    FFontScale = Scale;
  }
  return *FFont;
}

void THintWindow::Show(const std::string& Text, TPoint Pointer, TScale Scale) {
  // The old popup must close before FFrame, which it shows, is replaced below.
  Hide();
  const std::vector<TMonitor> Monitors = FBackend.MonitorsAroundWindow();
  if (TSystemHint* System = FBackend.SystemHint()) {
    System->Show(Text, PlaceHint(Pointer, System->TextSize(Text), Scale, Monitors));
    FShowing = true;
    return;
  }
  TTextFont& TextFont = Font(Scale);
  const TSize TextSize{TextFont.TextWidth(Text), TextFont.LineHeight()};
  const THintPlace Place = PlaceHint(Pointer, TextSize, Scale, Monitors);
  FFrame = TFramebuffer(Place.Box.Width(), Place.Box.Height());
  // TextAt is relative to the box, so only the box moves to the frame's origin.
  THintPlace InFrame = Place;
  InFrame.Box = FFrame.Bounds();
  DrawHint(FFrame, TextFont, Text, InFrame, FBackend.SysColor(COLOR_INFOBK),
           FBackend.SysColor(COLOR_INFOTEXT));
  FPopup = FBackend.OpenPopup({Text, Place.Box});
  if (FPopup) FPopup->Present(FFrame, FFrame.Bounds());
  FShowing = true;
}

void THintWindow::Hide() {
  if (!FShowing) return;
  FShowing = false;
  if (TSystemHint* System = FBackend.SystemHint()) return System->Hide();
  FPopup.reset();
}

}  // namespace vcl
