// The visual to draw in, and colours as its pixel values.
#include "backends/x11/X11Visual.h"

#include <bit>

namespace vcl {

namespace {

// An 8-bit visual would show its colours only where a window manager installs its colour map.
constexpr int kLeastDepth = 15;

const char* VisualClassName(int Class) {
  switch (Class) {
    case StaticGray:
      return "StaticGray";
    case GrayScale:
      return "GrayScale";
    case StaticColor:
      return "StaticColor";
    case PseudoColor:
      return "PseudoColor";
    case TrueColor:
      return "TrueColor";
    default:
      return "DirectColor";
  }
}

// The 8-bit value V as a channel of Bits bits: the high bits, or V's bits repeated to fill more.
unsigned long ScaleChannel(unsigned V, int Bits) {
  if (Bits <= 8) return V >> (8 - Bits);
  unsigned long Wide = V;
  for (int Have = 8; Have < Bits; Have += 8) Wide = (Wide << 8) | V;
  return Wide >> ((Bits + 7) / 8 * 8 - Bits);
}

}  // namespace

std::optional<XVisualInfo> TX11Visual::Pick(Display* Dpy, const std::string& DisplayName,
                                            std::string& Error) {
  const int Screen = DefaultScreen(Dpy);
  XVisualInfo Info;
  if (XMatchVisualInfo(Dpy, Screen, 24, TrueColor, &Info)) return Info;
  XVisualInfo Wanted{};
  Wanted.screen = Screen;
  Wanted.c_class = TrueColor;
  int Count = 0;
  XVisualInfo* Found = XGetVisualInfo(Dpy, VisualScreenMask | VisualClassMask, &Wanted, &Count);
  const XVisualInfo* Best = nullptr;
  const VisualID Default = XVisualIDFromVisual(DefaultVisual(Dpy, Screen));
  for (int I = 0; I < Count; ++I) {
    if (Found[I].depth < kLeastDepth) continue;
    if (Found[I].visualid == Default) {
      Best = &Found[I];
      break;
    }
    if (!Best || Found[I].depth > Best->depth) Best = &Found[I];
  }
  std::optional<XVisualInfo> Picked;
  if (Best) Picked = *Best;
  if (Found) XFree(Found);
  if (!Picked)
    Error = "display " + DisplayName + " has no TrueColor visual of " +
            std::to_string(kLeastDepth) + " bits or more to draw on (its default visual is " +
            std::to_string(DefaultDepth(Dpy, Screen)) + "-bit " +
            VisualClassName(DefaultVisual(Dpy, Screen)->c_class) + ")";
  return Picked;
}

TX11Visual::TX11Visual(Display* Dpy, const XVisualInfo& Info)
    : Dpy(Dpy),
      Vis(Info.visual),
      Depth(Info.depth),
      ScreenNo(DefaultScreen(Dpy)),
      Root(RootWindow(Dpy, ScreenNo)),
      Cmap(Vis == DefaultVisual(Dpy, ScreenNo) ? DefaultColormap(Dpy, ScreenNo)
                                               : XCreateColormap(Dpy, Root, Vis, AllocNone)) {
  const unsigned long Masks[3] = {Vis->blue_mask, Vis->green_mask, Vis->red_mask};
  for (int C = 0; C < 3; ++C) {
    const int Shift = Masks[C] ? std::countr_zero(Masks[C]) : 0;
    const int Bits = std::popcount(Masks[C]);
    for (unsigned V = 0; V < 256; ++V) ChannelTable[C][V] = ScaleChannel(V, Bits) << Shift;
  }
}

TX11Visual::~TX11Visual() {
  if (Cmap != DefaultColormap(Dpy, ScreenNo)) XFreeColormap(Dpy, Cmap);
}

bool TX11Visual::TakesFrameAsIs(const XImage& Image) const {
  return Image.bits_per_pixel == 32 && Image.byte_order == LSBFirst && Vis->blue_mask == 0xFF &&
         Vis->green_mask == 0xFF00 && Vis->red_mask == 0xFF0000;
}

}  // namespace vcl
