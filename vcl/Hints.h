// The hint: a pale yellow popup with a black border and one line of text, below the pointer,
// drawn by the core into a frame of its own and shown in a popup the backend opens.
#pragma once

#include <memory>
#include <string>

#include "vcl/Framebuffer.h"
#include "vcl/Scale.h"
#include "vcl/Text.h"
#include "vcl/WindowSettings.h"
#include "vcl/backend/Backend.h"

namespace vcl {

// Draws the hint for Text, laid out as Place says (its box in Frame's coordinates), clipped to
// Frame, in Font.
void DrawHint(TFramebuffer& Frame, TTextFont& Font, const std::string& Text,
              const THintPlace& Place, TColor Background, TColor Ink);

class THintWindow {
 public:
  explicit THintWindow(TBackend& Backend) : FBackend(Backend) {}
  THintWindow(const THintWindow&) = delete;
  THintWindow& operator=(const THintWindow&) = delete;

  // Shows Text for the pointer at Pointer (the window's client coordinates, device pixels) at
  // Scale, in place of any hint shown; the platform's own hint where it has one.
  void Show(const std::string& Text, TPoint Pointer, TScale Scale);
  void Hide();
  bool Showing() const { return FShowing; }
  // The font the hint is drawn in at Scale, opened at its first use and kept for that scale.
  TTextFont& Font(TScale Scale);

 private:
  TBackend& FBackend;
  std::unique_ptr<TTextFont> FFont;
  TScale FFontScale;
  // The popup shows the frame while it is open, so the frame outlives it.
  TFramebuffer FFrame;
  std::unique_ptr<TOwnedWindow> FPopup;
  bool FShowing = false;
};

}  // namespace vcl
