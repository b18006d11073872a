// What the launcher's window owns on Wayland: the hint, an xdg_popup the compositor places by
// the core's rule (through an xdg_positioner, slid and flipped to stay on the output), and the
// message box, an xdg_toplevel whose parent is the window, which a screen reader reads as a
// TAccessibleBox. The core draws both; their frames go to the screen through buffers of their
// own.
#pragma once

#include <string>
#include <vector>

#include "backends/desktop/AccessibleWindow.h"
#include "backends/wayland/WaylandBackend.h"

namespace vcl {

class TWaylandOwned final : public TOwnedWindow, public TAccessibleBox {
 public:
  // The hint at Settings' bounds (the window's client coordinates), taking no input.
  static std::unique_ptr<TWaylandOwned> OpenPopup(TWaylandBackend& Backend,
                                                  const TOwnedWindowSettings& Settings);
  // The box, titled as Settings say, of their bounds' size, its input going to Events; Tree and
  // Text are what it says to a screen reader.
  static std::unique_ptr<TWaylandOwned> OpenDialog(TWaylandBackend& Backend,
                                                   const TOwnedWindowSettings& Settings,
                                                   TWindowEvents& Events, TAccessibleTree& Tree,
                                                   std::string Text);
  ~TWaylandOwned() override;
  TWaylandOwned(const TWaylandOwned&) = delete;
  TWaylandOwned& operator=(const TWaylandOwned&) = delete;

  void Present(const TFramebuffer& Frame, const TRect& Rect) override;
  // Commits what was presented, once the compositor has configured the surface and lets a
  // buffer go.
  void Flush();

  wl_surface* Surface() const { return Surf; }
  TWindowEvents& Events() const { return *DialogEvents; }
  TSize DeviceSize() const { return Device; }
  TSize LogicalSize() const;

  // The box's tree (the hint has none).
  std::string Name() const override { return BoxTree->Name(); }
  int ChildCount() const override { return BoxTree->ChildCount(); }
  TAccessibleItem Child(int Index) const override { return BoxTree->Child(Index); }
  TAccessibleStates States(int Index) const override { return BoxTree->States(Index); }
  void DoDefaultAction(int Index) override { BoxTree->DoDefaultAction(Index); }
  std::string Text() const override { return BoxText; }
  // Its size alone: the compositor tells no client where its windows are.
  TWindowPlace Place() const override { return {Device, std::nullopt}; }
  bool Active() const override;

 private:
  TWaylandOwned(TWaylandBackend& Backend, TSize Device, TWindowEvents* Events);
  // The surface with a viewport at its size in the compositor's units, and its buffers.
  bool MakeSurface();
  static const xdg_surface_listener SurfaceListener;
  static const xdg_popup_listener PopupListener;
  static const xdg_toplevel_listener ToplevelListener;

  TWaylandBackend& B;
  const TSize Device;
  TWindowEvents* const DialogEvents;   // null for the hint
  TAccessibleTree* BoxTree = nullptr;  // the same
  std::string BoxText;
  wl_surface* Surf = nullptr;
  wp_viewport* Viewport = nullptr;
  xdg_surface* XdgSurface = nullptr;
  xdg_popup* Popup = nullptr;
  xdg_toplevel* Toplevel = nullptr;
  TWaylandBuffers Buffers;
  bool Configured = false;
  const TFramebuffer* Shown = nullptr;
  std::vector<TRect> Unshown;
};

}  // namespace vcl
