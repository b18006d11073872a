// The seam between the class library and a window system. The core owns the pixels and decides
// everything; a backend opens the one window, copies framebuffer rectangles to the screen, reports
// native events as message records, and performs the few system services below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vcl/Framebuffer.h"
#include "vcl/Launch.h"
#include "vcl/Messages.h"
#include "vcl/Types.h"
#include "vcl/WindowSettings.h"

namespace vcl {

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

  // Starts a program without waiting for it; failure is ignored.
  virtual void StartProgram(const TStartRequest& Request) = 0;
  // The folder that holds the launcher's executable, without a trailing separator.
  virtual std::string LauncherFolder() = 0;
  virtual char PathDelimiter() = 0;

  virtual TColor SysColor(int Index) = 0;
  // A monotonic clock in milliseconds.
  virtual std::uint64_t NowMs() = 0;
};

// Makes the backend of the window system this program is linked with: each backend library
// defines it, and a program links exactly one. Returns null, and says why in Error, when the
// window system cannot be reached.
std::unique_ptr<TBackend> CreateBackend(std::string& Error);

}  // namespace vcl
