// The hint's popup and the message box's window on Wayland.
#include "backends/wayland/WaylandOwned.h"

#include <algorithm>
#include <utility>

namespace vcl {

namespace {

TWaylandOwned& Self(void* Data) { return *static_cast<TWaylandOwned*>(Data); }

}  // namespace

const xdg_surface_listener TWaylandOwned::SurfaceListener = {
    [](void* Data, xdg_surface* Surface, std::uint32_t Serial) {
      TWaylandOwned& Owned = Self(Data);
      xdg_surface_ack_configure(Surface, Serial);
      // The first configure lets the first frame out: the box's is drawn whole, as on an expose;
      // the hint's was presented as it opened.
      if (!std::exchange(Owned.Configured, true) && Owned.DialogEvents)
        Owned.DialogEvents->Paint({0, 0, Owned.Device.Width, Owned.Device.Height});
      Owned.Flush();
    }};

// The compositor's place for the hint is its own; dismissed, it stays until the core hides it.
const xdg_popup_listener TWaylandOwned::PopupListener = {
    [](void*, xdg_popup*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](void*, xdg_popup*) {}, [](void*, xdg_popup*, std::uint32_t) {}};

// The box's size is its own; its close (the compositor's) is Escape's.
const xdg_toplevel_listener TWaylandOwned::ToplevelListener = {
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
    [](void* Data, xdg_toplevel*) { Self(Data).Events().CloseRequested(); },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {}};

TWaylandOwned::TWaylandOwned(TWaylandBackend& Backend, TSize Device, TWindowEvents* Events)
    : B(Backend), Device(Device), DialogEvents(Events) {}

TWaylandOwned::~TWaylandOwned() {
  B.OwnedGone(this);
  if (Popup) xdg_popup_destroy(Popup);
  if (Toplevel) xdg_toplevel_destroy(Toplevel);
  if (XdgSurface) xdg_surface_destroy(XdgSurface);
  if (Viewport) wp_viewport_destroy(Viewport);
  if (Surf) wl_surface_destroy(Surf);
  Buffers.Destroy();
  WaylandLibraries().Client.wl_display_flush(B.Display);
}

TSize TWaylandOwned::LogicalSize() const { return vcl::LogicalSize(Device, B.Scale120()); }

bool TWaylandOwned::MakeSurface() {
  if (!Buffers.Create(B.Shm, Device.Width, Device.Height)) return false;
  Surf = wl_compositor_create_surface(B.Compositor);
  const TSize Logical = LogicalSize();
  if (B.Viewporter) {
    Viewport = wp_viewporter_get_viewport(B.Viewporter, Surf);
    wp_viewport_set_destination(Viewport, Logical.Width, Logical.Height);
  } else {
    wl_surface_set_buffer_scale(Surf, B.Scale120() / 120);
  }
  XdgSurface = xdg_wm_base_get_xdg_surface(B.WmBase, Surf);
  xdg_surface_add_listener(XdgSurface, &SurfaceListener, this);
  return true;
}

// Placed as the core places it where it knows no monitors: HintBelowPointer units (the
// compositor's units) below the pointer, its left edge at the pointer's. Where there is no room
// below, the compositor flips it above the pointer, ending just above it, and slides it sideways
// to stay on the output.
std::unique_ptr<TWaylandOwned> TWaylandOwned::OpenPopup(TWaylandBackend& Backend,
                                                        const TOwnedWindowSettings& Settings) {
  if (!Backend.XdgSurface || Settings.Bounds.IsEmpty()) return nullptr;
  std::unique_ptr<TWaylandOwned> Made(
      new TWaylandOwned(Backend, {Settings.Bounds.Width(), Settings.Bounds.Height()}, nullptr));
  if (!Made->MakeSurface()) return nullptr;
  // No input: the pointer over it is over the window.
  wl_region* None = wl_compositor_create_region(Backend.Compositor);
  wl_surface_set_input_region(Made->Surf, None);
  wl_region_destroy(None);
  const int Scale = Backend.Scale120();
  const auto Units = [Scale](int Device) { return (Device * 120 + Scale / 2) / Scale; };
  const TSize Logical = Made->LogicalSize();
  xdg_positioner* Positioner = xdg_wm_base_create_positioner(Backend.WmBase);
  xdg_positioner_set_size(Positioner, Logical.Width, Logical.Height);
  xdg_positioner_set_anchor_rect(Positioner, Units(Settings.Bounds.Left),
                                 Units(Settings.Bounds.Top) - HintBelowPointer, 1,
                                 HintBelowPointer);
  xdg_positioner_set_anchor(Positioner, XDG_POSITIONER_ANCHOR_BOTTOM_LEFT);
  xdg_positioner_set_gravity(Positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
  xdg_positioner_set_constraint_adjustment(Positioner,
                                           XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                               XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                                               XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
  Made->Popup = xdg_surface_get_popup(Made->XdgSurface, Backend.XdgSurface, Positioner);
  xdg_positioner_destroy(Positioner);
  xdg_popup_add_listener(Made->Popup, &PopupListener, Made.get());
  wl_surface_commit(Made->Surf);
  Backend.Popup = Made.get();
  return Made;
}

// Its place is the compositor's (over the window, for most). A compositor that draws title bars
// draws one on it with its caption. The accessibility bus hears of it as it opens, and of its
// focus once the compositor gives it the keyboard.
std::unique_ptr<TWaylandOwned> TWaylandOwned::OpenDialog(TWaylandBackend& Backend,
                                                         const TOwnedWindowSettings& Settings,
                                                         TWindowEvents& Events,
                                                         TAccessibleTree& Tree, std::string Text) {
  if (Settings.Bounds.IsEmpty()) return nullptr;
  std::unique_ptr<TWaylandOwned> Made(
      new TWaylandOwned(Backend, {Settings.Bounds.Width(), Settings.Bounds.Height()}, &Events));
  Made->BoxTree = &Tree;
  Made->BoxText = std::move(Text);
  if (!Made->MakeSurface()) return nullptr;
  Made->Toplevel = xdg_surface_get_toplevel(Made->XdgSurface);
  xdg_toplevel_add_listener(Made->Toplevel, &ToplevelListener, Made.get());
  if (Backend.Toplevel) xdg_toplevel_set_parent(Made->Toplevel, Backend.Toplevel);
  xdg_toplevel_set_title(Made->Toplevel, Settings.Title.c_str());
  xdg_toplevel_set_app_id(Made->Toplevel, "veltrix");
  const TSize Logical = Made->LogicalSize();
  xdg_toplevel_set_min_size(Made->Toplevel, Logical.Width, Logical.Height);
  xdg_toplevel_set_max_size(Made->Toplevel, Logical.Width, Logical.Height);
  wl_surface_commit(Made->Surf);
  Backend.Dialog = Made.get();
  Backend.AccessibleBoxChanged();
  return Made;
}

bool TWaylandOwned::Active() const { return Surf && B.KeyboardSurface == Surf; }

void TWaylandOwned::Present(const TFramebuffer& Frame, const TRect& Rect) {
  const TRect Area = Rect.Intersect({0, 0, Device.Width, Device.Height});
  if (Area.IsEmpty()) return;
  Shown = &Frame;
  AddDamage(Unshown, Area);
  Flush();
}

void TWaylandOwned::Flush() {
  if (!Configured || !Shown || Unshown.empty()) return;
  wl_buffer* Buffer = Buffers.Fill(*Shown, Unshown);
  if (!Buffer) return;  // both held: the backend's loop tries again
  wl_surface_attach(Surf, Buffer, 0, 0);
  for (const TRect& R : std::exchange(Unshown, {}))
    wl_surface_damage_buffer(Surf, R.Left, R.Top, R.Width(), R.Height());
  wl_surface_commit(Surf);
  WaylandLibraries().Client.wl_display_flush(B.Display);
}

}  // namespace vcl
