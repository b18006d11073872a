// The hint popup: a pale yellow, bordered window above everything, where the core places it.
#include "backends/x11/X11Backend.h"

namespace vcl {

void TX11Backend::CreateHintWindow() {
  XSetWindowAttributes Attrs{};
  Attrs.override_redirect = True;
  Attrs.save_under = True;
  Attrs.colormap = Visual.Cmap;
  Attrs.background_pixel = Visual.PixelOf(SysColor(COLOR_INFOBK));
  Attrs.border_pixel = Visual.PixelOf(clBlack);
  Attrs.event_mask = ExposureMask;
  Hint = XCreateWindow(
      Dpy, Visual.Root, 0, 0, 1, 1, 1, Visual.Depth, InputOutput, Visual.Vis,
      CWOverrideRedirect | CWSaveUnder | CWColormap | CWBackPixel | CWBorderPixel | CWEventMask,
      &Attrs);
  SetWindowType(Dpy, Atoms, Hint, Atoms.NetWmWindowTypeTooltip);
  HintDraw = Font.NewDrawing(Hint);
}

TSize TX11Backend::HintTextSize(const std::string& Text) {
  if (!Font.Ensure()) return {};
  return {Font.Width(Text), Font.LineHeight()};
}

void TX11Backend::ShowHint(const std::string& Text, const THintPlace& Place) {
  if (!Font.Ensure()) return;
  if (!Hint) CreateHintWindow();
  HintText = Text;
  HintTextAt = {Place.TextAt.X - Place.Border, Place.TextAt.Y - Place.Border};

  // An X window's border lies outside its size.
  XWindowChanges Changes{};
  Changes.x = Place.Box.Left;
  Changes.y = Place.Box.Top;
  Changes.width = std::max(1, Place.Box.Width() - 2 * Place.Border);
  Changes.height = std::max(1, Place.Box.Height() - 2 * Place.Border);
  Changes.border_width = Place.Border;
  XConfigureWindow(Dpy, Hint, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &Changes);
  XMapRaised(Dpy, Hint);
  DrawHint();
  XFlush(Dpy);
}

void TX11Backend::DrawHint() {
  XClearWindow(Dpy, Hint);
  Font.Draw(Hint, HintDraw, HintTextAt.X, HintTextAt.Y, HintText);
}

void TX11Backend::HideHint() {
  if (!Hint) return;
  XUnmapWindow(Dpy, Hint);
  XFlush(Dpy);
}

}  // namespace vcl
