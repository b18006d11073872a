// The hint popup: a pale yellow, bordered window above everything, where the core places it.
#include "backends/x11/X11Backend.h"

namespace vcl {

void TX11Backend::CreateHintWindow() {
  XSetWindowAttributes Attrs{};
  Attrs.override_redirect = True;
  Attrs.save_under = True;
  Attrs.colormap = Cmap;
  Attrs.background_pixel = PixelOf(SysColor(COLOR_INFOBK));
  Attrs.border_pixel = PixelOf(clBlack);
  Attrs.event_mask = ExposureMask;
  Hint = XCreateWindow(
      Dpy, Root, 0, 0, 1, 1, 1, Depth, InputOutput, Vis,
      CWOverrideRedirect | CWSaveUnder | CWColormap | CWBackPixel | CWBorderPixel | CWEventMask,
      &Attrs);
  SetWindowType(Hint, Atoms.NetWmWindowTypeTooltip);
  HintDraw = XftDrawCreate(Dpy, Hint, Vis, Cmap);
}

TSize TX11Backend::HintTextSize(const std::string& Text) {
  if (!EnsureFont()) return {};
  return {TextWidth(Text), LineHeight()};
}

void TX11Backend::ShowHint(const std::string& Text, const THintPlace& Place) {
  if (!EnsureFont()) return;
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
  DrawText(HintDraw, HintTextAt.X, HintTextAt.Y, HintText);
}

void TX11Backend::HideHint() {
  if (!Hint) return;
  XUnmapWindow(Dpy, Hint);
  XFlush(Dpy);
}

}  // namespace vcl
