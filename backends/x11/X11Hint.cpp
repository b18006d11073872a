// The hint's popup: a window above everything where the core places it, showing the frame the
// core drew it in.
#include "backends/desktop/DesktopFont.h"
#include "backends/x11/X11Backend.h"

namespace vcl {

class TX11Popup final : public TOwnedWindow {
 public:
  TX11Popup(TX11Backend& Backend, Window W) : Backend(Backend), W(W), Image(Backend.Visual, {}) {}
  ~TX11Popup() override {
    if (Backend.Popup == this) Backend.Popup = nullptr;
    if (Gc) XFreeGC(Backend.Dpy, Gc);
    Image.Destroy();
    XDestroyWindow(Backend.Dpy, W);
    XFlush(Backend.Dpy);
  }
  TX11Popup(const TX11Popup&) = delete;
  TX11Popup& operator=(const TX11Popup&) = delete;

  bool Make(int Width, int Height) {
    Gc = XCreateGC(Backend.Dpy, W, 0, nullptr);
    return Image.Create(Width, Height);
  }
  void Present(const TFramebuffer& Frame, const TRect& Rect) override {
    Shown = &Frame;
    Image.Put(W, Gc, Frame, Rect);
    XFlush(Backend.Dpy);
  }
  void Exposed(const TRect& Area) {
    if (Shown) Present(*Shown, Area);
  }
  Window Handle() const { return W; }

 private:
  TX11Backend& Backend;
  const Window W;
  GC Gc = nullptr;
  TX11ScreenImage Image;  // not shared: a hint is small, and sharing costs a round trip
  const TFramebuffer* Shown = nullptr;
};

// Save-under, as the hint has always asked for: the launcher under it need not be drawn again.
std::unique_ptr<TOwnedWindow> TX11Backend::OpenPopup(const TOwnedWindowSettings& Settings) {
  if (!Main) return nullptr;
  const TPoint Origin = ClientOrigin();
  const TRect Box = Settings.Bounds.Offset(Origin.X, Origin.Y);
  XSetWindowAttributes Attrs{};
  Attrs.override_redirect = True;
  Attrs.save_under = True;
  Attrs.colormap = Visual.Cmap;
  Attrs.border_pixel = 0;
  Attrs.event_mask = ExposureMask;
  const Window W = XCreateWindow(
      Dpy, Visual.Root, Box.Left, Box.Top, static_cast<unsigned>(std::max(1, Box.Width())),
      static_cast<unsigned>(std::max(1, Box.Height())), 0, Visual.Depth, InputOutput, Visual.Vis,
      CWOverrideRedirect | CWSaveUnder | CWColormap | CWBorderPixel | CWEventMask, &Attrs);
  SetWindowType(Dpy, Atoms, W, Atoms.NetWmWindowTypeTooltip);
  SetTitle(Dpy, Atoms, W, Settings.Title);
  auto Made = std::make_unique<TX11Popup>(*this, W);
  if (!Made->Make(Box.Width(), Box.Height())) return nullptr;
  XMapRaised(Dpy, W);
  Popup = Made.get();
  return Made;
}

bool TX11Backend::DispatchPopupEvent(const XEvent& Event) {
  if (!Popup || Event.xany.window != Popup->Handle()) return false;
  if (Event.type == Expose) {
    const XExposeEvent& E = Event.xexpose;
    Popup->Exposed({E.x, E.y, E.x + E.width, E.y + E.height});
  }
  return true;
}

// The desktop's font where it has one, else the built-in font: the texts show either way.
std::unique_ptr<TTextFont> TX11Backend::OpenTextFont(int Dpi) {
  if (std::unique_ptr<TTextFont> Font = OpenDesktopFont(Dpi)) return Font;
  return MakeBitmapFont(ScaleForDpi(Dpi));
}

}  // namespace vcl
