// The hint popup: a pale yellow, bordered window above everything, sized to its text.
#include <algorithm>

#include "backends/x11/X11Backend.h"

namespace vcl {

namespace {

constexpr int HintPaddingX = 4;
constexpr int HintPaddingY = 2;

}  // namespace

void TX11Backend::CreateHintWindow() {
  XSetWindowAttributes Attrs{};
  Attrs.override_redirect = True;
  Attrs.save_under = True;
  Attrs.colormap = Cmap;
  Attrs.background_pixel = PixelOf(SysColor(COLOR_INFOBK));
  Attrs.border_pixel = PixelOf(clBlack);
  Attrs.event_mask = ExposureMask;
  Hint = XCreateWindow(
      Dpy, Root, 0, 0, 1, 1, static_cast<unsigned>(HintBorder()), Depth, InputOutput, Vis,
      CWOverrideRedirect | CWSaveUnder | CWColormap | CWBackPixel | CWBorderPixel | CWEventMask,
      &Attrs);
  SetWindowType(Hint, Atoms.NetWmWindowTypeTooltip);
  HintDraw = Xft.XftDrawCreate(Dpy, Hint, Vis, Cmap);
}

void TX11Backend::ShowHint(const std::string& Text, TPoint ScreenPos) {
  if (!EnsureFont()) return;
  if (!Hint) CreateHintWindow();
  HintText = Text;

  const int Width = TextWidth(Text) + 2 * Px(HintPaddingX);
  const int Height = Font->ascent + Font->descent + 2 * Px(HintPaddingY);
  // The border lies outside the window's size: keep all of it on the screen.
  const TSize Area = ScreenSize();
  const int Border = 2 * HintBorder();
  const int X = std::max(0, std::min(ScreenPos.X, Area.Width - Width - Border));
  const int Y = std::max(0, std::min(ScreenPos.Y, Area.Height - Height - Border));
  XMoveResizeWindow(Dpy, Hint, X, Y, Width, Height);
  XMapRaised(Dpy, Hint);
  DrawHint();
  XFlush(Dpy);
}

void TX11Backend::DrawHint() {
  XClearWindow(Dpy, Hint);
  DrawText(HintDraw, Px(HintPaddingX), Px(HintPaddingY), HintText);
}

void TX11Backend::HideHint() {
  if (!Hint) return;
  XUnmapWindow(Dpy, Hint);
  XFlush(Dpy);
}

}  // namespace vcl
