// The visual the launcher's windows are drawn in: a TrueColor one, with its colour map and the
// pixel value of each colour.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <optional>
#include <string>

#include "vcl/Types.h"

namespace vcl {

class TX11Visual {
 public:
  // The TrueColor visual of Dpy's screen to draw in: 24 bits where there is one, which takes the
  // framebuffer as it is; else the default visual, or the deepest other, of 15 bits or more.
  // Nothing when the screen has none, with Error saying why.
  static std::optional<XVisualInfo> Pick(Display* Dpy, const std::string& DisplayName,
                                         std::string& Error);

  TX11Visual(Display* Dpy, const XVisualInfo& Info);
  ~TX11Visual();
  TX11Visual(const TX11Visual&) = delete;
  TX11Visual& operator=(const TX11Visual&) = delete;

  unsigned long PixelOf(TColor Color) const {
    return PixelOf(GetBValue(Color), GetGValue(Color), GetRValue(Color));
  }
  unsigned long PixelOf(std::uint8_t Blue, std::uint8_t Green, std::uint8_t Red) const {
    return ChannelTable[0][Blue] | ChannelTable[1][Green] | ChannelTable[2][Red];
  }
  // The visual's pixels are the framebuffer's own in an image of this layout (32 bits, blue in
  // the lowest byte, least significant byte first).
  bool TakesFrameAsIs(const XImage& Image) const;

  Display* const Dpy;
  Visual* const Vis;
  const int Depth;
  const int ScreenNo;
  const Window Root;
  const Colormap Cmap;

 private:
  // Each 8-bit channel's value (blue, green, red) as its bits of a pixel value of the visual.
  unsigned long ChannelTable[3][256];
};

}  // namespace vcl
