// A box in the server's core font, for a screen the launcher cannot draw on.
#include "backends/x11/X11CoreBox.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

#include "backends/x11/X11ErrorTrap.h"

namespace vcl {

namespace {

constexpr int kMargin = 16;
constexpr int kLineChars = 56;  // a wrapped line's length, in the font's average characters
constexpr int kButtonWidth = 80;

// Text in lines no wider than Width pixels, broken between words; a word wider than that keeps
// a line of its own.
std::vector<std::string> Wrap(XFontStruct& Font, const std::string& Text, int Width) {
  std::vector<std::string> Lines;
  std::string Line;
  std::size_t At = 0;
  while (At < Text.size()) {
    const std::size_t End = std::min(Text.find(' ', At), Text.size());
    const std::string Word = Text.substr(At, End - At);
    const std::string Longer = Line.empty() ? Word : Line + ' ' + Word;
    if (!Line.empty() &&
        XTextWidth(&Font, Longer.c_str(), static_cast<int>(Longer.size())) > Width) {
      Lines.push_back(Line);
      Line = Word;
    } else {
      Line = Longer;
    }
    At = End + 1;
  }
  if (!Line.empty() || Lines.empty()) Lines.push_back(Line);
  return Lines;
}

int TextWidth(XFontStruct& Font, const std::string& Text) {
  return XTextWidth(&Font, Text.c_str(), static_cast<int>(Text.size()));
}

}  // namespace

void ShowCoreFontBox(Display* Dpy, const std::string& Caption, const std::string& Text) {
  XFontStruct* Font = XLoadQueryFont(Dpy, "fixed");
  if (!Font) return;
  const int Screen = DefaultScreen(Dpy);
  const Window Root = RootWindow(Dpy, Screen);
  const unsigned long Black = BlackPixel(Dpy, Screen);
  const unsigned long White = WhitePixel(Dpy, Screen);
  const int LineHeight = Font->ascent + Font->descent;
  const int ScreenWidth = DisplayWidth(Dpy, Screen);
  const int CharWidth = std::max<int>(1, XTextWidth(Font, "n", 1));
  const int WrapWidth = std::min(kLineChars * CharWidth, ScreenWidth - 4 * kMargin);

  const std::vector<std::string> Lines = Wrap(*Font, Text, WrapWidth);
  int TextBlock = 0;
  for (const std::string& Line : Lines) TextBlock = std::max(TextBlock, TextWidth(*Font, Line));
  const int Width = std::max(TextBlock, kButtonWidth) + 2 * kMargin;
  const int ButtonHeight = LineHeight + 12;
  const int ButtonTop = kMargin + static_cast<int>(Lines.size()) * LineHeight + kMargin;
  const int Height = ButtonTop + ButtonHeight + kMargin;
  const XRectangle Button{static_cast<short>((Width - kButtonWidth) / 2),
                          static_cast<short>(ButtonTop), kButtonWidth,
                          static_cast<unsigned short>(ButtonHeight)};
  const int X = (ScreenWidth - Width) / 2, Y = (DisplayHeight(Dpy, Screen) - Height) / 2;

  const Window Box = XCreateSimpleWindow(Dpy, Root, X, Y, static_cast<unsigned>(Width),
                                         static_cast<unsigned>(Height), 0, Black, White);
  XStoreName(Dpy, Box, Caption.c_str());
  XSizeHints Size{};
  // Centred with its frame, whatever the frame adds.
  Size.flags = PPosition | PMinSize | PMaxSize | PWinGravity;
  Size.win_gravity = CenterGravity;
  Size.x = X;
  Size.y = Y;
  Size.min_width = Size.max_width = Width;
  Size.min_height = Size.max_height = Height;
  XSetWMNormalHints(Dpy, Box, &Size);
  XWMHints Hints{};
  Hints.flags = InputHint;
  Hints.input = True;
  XSetWMHints(Dpy, Box, &Hints);
  Atom DeleteWindow = XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(Dpy, Box, &DeleteWindow, 1);
  XSelectInput(
      Dpy, Box,
      ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
  XGCValues Values{};
  Values.foreground = Black;
  Values.background = White;
  Values.font = Font->fid;
  const GC Gc = XCreateGC(Dpy, Box, GCForeground | GCBackground | GCFont, &Values);
  XMapRaised(Dpy, Box);

  const auto Inside = [&](int PointX, int PointY) {
    return PointX >= Button.x && PointX < Button.x + Button.width && PointY >= Button.y &&
           PointY < Button.y + Button.height;
  };
  const auto Draw = [&](bool Pressed) {
    XClearWindow(Dpy, Box);
    for (std::size_t I = 0; I < Lines.size(); ++I)
      XDrawString(Dpy, Box, Gc, kMargin, kMargin + static_cast<int>(I) * LineHeight + Font->ascent,
                  Lines[I].c_str(), static_cast<int>(Lines[I].size()));
    // The default button: a frame twice as thick, and the whole of it dark while pressed.
    XSetLineAttributes(Dpy, Gc, 2, LineSolid, CapButt, JoinMiter);
    XDrawRectangle(Dpy, Box, Gc, Button.x + 1, Button.y + 1, Button.width - 2, Button.height - 2);
    if (Pressed) XFillRectangle(Dpy, Box, Gc, Button.x, Button.y, Button.width, Button.height);
    XSetForeground(Dpy, Gc, Pressed ? White : Black);
    XDrawString(Dpy, Box, Gc, Button.x + (Button.width - TextWidth(*Font, "OK")) / 2,
                Button.y + (Button.height - LineHeight) / 2 + Font->ascent, "OK", 2);
    XSetForeground(Dpy, Gc, Black);
  };

  bool Pressed = false;
  for (bool Done = false; !Done;) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    switch (Event.type) {
      case Expose:
        if (Event.xexpose.count == 0) Draw(Pressed);
        break;
      case MapNotify: {
        // Where no window manager gives it the keyboard, it takes it: the launcher has no other.
        TXErrorTrap Trap(Dpy);
        XSetInputFocus(Dpy, Box, RevertToParent, CurrentTime);
        break;
      }
      case KeyPress: {
        const KeySym Key = XLookupKeysym(&Event.xkey, 0);
        Done = Key == XK_Return || Key == XK_KP_Enter || Key == XK_Escape || Key == XK_space;
        break;
      }
      case ButtonPress:
        if (Event.xbutton.button == Button1 && Inside(Event.xbutton.x, Event.xbutton.y))
          Draw(Pressed = true);
        break;
      case ButtonRelease:
        if (Event.xbutton.button != Button1 || !Pressed) break;
        Done = Inside(Event.xbutton.x, Event.xbutton.y);
        Draw(Pressed = false);
        break;
      case ClientMessage:
        Done = static_cast<Atom>(Event.xclient.data.l[0]) == DeleteWindow;
        break;
    }
  }
  XFreeGC(Dpy, Gc);
  XDestroyWindow(Dpy, Box);
  XFreeFont(Dpy, Font);
  XFlush(Dpy);
}

}  // namespace vcl
