// The seam between the class library and a window system. The core owns the pixels and decides
// everything; a backend opens the one window, copies framebuffer rectangles to the screen, reports
// native events as message records, and performs the few system services below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Messages.h"
#include "vcl/Types.h"

namespace vcl {

// A form's client area: 24-bit pixels, rows top-down, bytes blue, green, red, each row padded to
// four bytes (Stride), as a top-down device-independent bitmap lays them out.
struct TFramebuffer {
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  std::vector<std::uint8_t> Pixels;

  std::uint8_t* At(int X, int Y) { return Pixels.data() + static_cast<size_t>(Y) * Stride + X * 3; }
  const std::uint8_t* At(int X, int Y) const {
    return Pixels.data() + static_cast<size_t>(Y) * Stride + X * 3;
  }
  TColor Pixel(int X, int Y) const {
    const std::uint8_t* P = At(X, Y);
    return RGB(P[2], P[1], P[0]);
  }
};

struct TWindowSettings {
  std::string Title;
  int ClientWidth = 0;
  int ClientHeight = 0;
  // The window's icon as 0xAARRGGBB pixels, rows top-down; empty when there is none.
  int IconWidth = 0;
  int IconHeight = 0;
  std::vector<std::uint32_t> IconArgb;
};

// A program to start, already resolved by the core's one rule (see vcl/Launch.h).
struct TStartRequest {
  std::string Program;                 // full path with native separators, or "explorer.exe"
  std::string Parameters;              // the rest of the command line, as one string
  std::vector<std::string> Arguments;  // the same, split into words
  std::string Folder;                  // working folder: the launcher's own
  bool FileBrowser = false;            // a bare "explorer.exe": the system's file browser
};

// Where a backend delivers its window's messages (mouse messages in client coordinates,
// WM_MOUSELEAVE, WM_PAINT with the rectangle to repaint, WM_CLOSE).
class TMessageSink {
 public:
  virtual void WindowMessage(TMessage& Message) = 0;

 protected:
  ~TMessageSink() = default;
};

// The system colours where the window system has no scheme of its own: a light button face,
// black text, pale yellow hints.
inline TColor DefaultSysColor(int Index) {
  switch (Index) {
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_WINDOW: return clWhite;
    default: return clBlack;
  }
}

class TBackend {
 public:
  virtual ~TBackend() = default;

  // Opens the top-level window: title, client size, icon, centred on the screen, minimise and
  // close but no maximise, not resizable. Shown at once. Every message of the window, from now
  // on and also while a message box is open, goes to Sink.
  virtual void OpenWindow(const TWindowSettings& Settings, TMessageSink& Sink) = 0;
  virtual void CloseWindow() = 0;
  // Copies one rectangle of the framebuffer to the same place of the window, at once.
  virtual void Present(const TFramebuffer& Frame, const TRect& Rect) = 0;
  // Waits up to TimeoutMs (-1: no limit) for native events and delivers all that came to the sink.
  virtual void WaitMessages(int TimeoutMs) = 0;

  // Screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin() = 0;
  virtual TSize ScreenSize() = 0;

  // A hint popup with Text, its top-left corner at ScreenPos (the core puts it 20 pixels below
  // the pointer), moved as little as needed to keep it on the screen. Replaces any hint shown.
  virtual void ShowHint(const std::string& Text, TPoint ScreenPos) = 0;
  virtual void HideHint() = 0;

  // A modal box owned by the window; returns IDOK or IDCANCEL (closing it is Cancel).
  virtual int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) = 0;
  // The system's error box.
  virtual void ShowError(const std::string& Text, const std::string& Caption) = 0;

  // Starts a program without waiting for it; failure is ignored. A request with no Folder (the
  // launcher's own could not be found) must start nothing.
  virtual void StartProgram(const TStartRequest& Request) = 0;
  // The folder that holds the launcher's executable, without a trailing separator unless it is
  // the root; empty when it cannot be found.
  virtual std::string LauncherFolder() = 0;
  virtual char PathDelimiter() = 0;

  virtual TColor SysColor(int Index) = 0;
  // A monotonic clock in milliseconds.
  virtual std::uint64_t NowMs() = 0;
};

}  // namespace vcl
