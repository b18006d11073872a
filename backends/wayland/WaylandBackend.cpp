// The launcher window on Wayland: the globals, the window, its scale and its buffers, and the
// small system services.
#include "backends/wayland/WaylandBackend.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "backends/desktop/DesktopFont.h"
#include "backends/posix/StartReadahead.h"
#include "backends/wayland/WaylandOwned.h"

namespace vcl {

namespace {

const TWaylandClientTable& Wl() { return WaylandLibraries().Client; }

TWaylandBackend& Self(void* Data) { return *static_cast<TWaylandBackend*>(Data); }

// The versions the backend uses of each global: the oldest with what it needs.
constexpr std::uint32_t kCompositorVersion = 4;  // damage in buffer pixels
constexpr std::uint32_t kSeatVersion = 5;        // pointer frames
constexpr std::uint32_t kOutputVersion = 2;      // the output's scale

}  // namespace

std::unique_ptr<TWaylandBackend> TWaylandBackend::Connect(std::string& Error) {
  if (!LoadWaylandLibraries(Error)) return nullptr;
  wl_display* Display = Wl().wl_display_connect(nullptr);
  if (!Display) {
    const char* Name = std::getenv("WAYLAND_DISPLAY");
    Error = "cannot connect to the Wayland compositor " +
            (Name && *Name ? "'" + std::string(Name) + "'" : std::string("(no WAYLAND_DISPLAY)"));
    return nullptr;
  }
  std::unique_ptr<TWaylandBackend> Backend(new TWaylandBackend(Display));
  if (!Backend->Bind(Error)) return nullptr;
  return Backend;
}

std::unique_ptr<TBackend> ConnectWayland(std::string& Error) {
  return TWaylandBackend::Connect(Error);
}

TWaylandBackend::TWaylandBackend(wl_display* Display) : Display(Display) {
  const char* Trace = std::getenv("VELTRIX_TRACE_PRESENT");
  TracePresent = Trace && *Trace && *Trace != '0';
  if (const char* Token = std::getenv("XDG_ACTIVATION_TOKEN")) StartToken = Token;
  unsetenv("XDG_ACTIVATION_TOKEN");
}

TWaylandBackend::~TWaylandBackend() {
  CloseWindow();
  ReleaseInput();
  for (TOutput& O : Outputs) wl_output_destroy(O.Output);
  if (Activation) xdg_activation_v1_destroy(Activation);
  if (Decorations) zxdg_decoration_manager_v1_destroy(Decorations);
  if (FractionalManager) wp_fractional_scale_manager_v1_destroy(FractionalManager);
  if (Viewporter) wp_viewporter_destroy(Viewporter);
  if (Seat) wl_seat_destroy(Seat);
  if (WmBase) xdg_wm_base_destroy(WmBase);
  if (Shm) wl_shm_destroy(Shm);
  if (Compositor) wl_compositor_destroy(Compositor);
  if (Registry) wl_registry_destroy(Registry);
  Wl().wl_display_disconnect(Display);
}

const wl_registry_listener TWaylandBackend::RegistryListener = {
    [](void* Data, wl_registry* Registry, std::uint32_t Name, const char* Interface,
       std::uint32_t Version) { Self(Data).OnGlobal(Registry, Name, Interface, Version); },
    [](void* Data, wl_registry*, std::uint32_t Name) { Self(Data).OnGlobalRemoved(Name); }};

const xdg_wm_base_listener TWaylandBackend::WmBaseListener = {
    [](void*, xdg_wm_base* WmBase, std::uint32_t Serial) { xdg_wm_base_pong(WmBase, Serial); }};

const wl_output_listener TWaylandBackend::OutputListener = {
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void* Data, wl_output* Output, std::uint32_t Flags, std::int32_t Width, std::int32_t Height,
       std::int32_t) {
      if (TOutput* O = Self(Data).OutputOf(Output); O && (Flags & WL_OUTPUT_MODE_CURRENT))
        O->Mode = {Width, Height};
    },
    [](void* Data, wl_output*) { Self(Data).ScaleMayHaveChanged(); },
    [](void* Data, wl_output* Output, std::int32_t Scale) {
      if (TOutput* O = Self(Data).OutputOf(Output)) O->Scale = std::max(1, Scale);
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {}};

void TWaylandBackend::OnGlobal(wl_registry* Reg, std::uint32_t Name, const char* Interface,
                               std::uint32_t Version) {
  const auto Is = [Interface](const wl_interface& I) {
    return std::strcmp(Interface, I.name) == 0;
  };
  const auto BindAt = [&](const wl_interface& I, std::uint32_t Wanted) {
    return wl_registry_bind(Reg, Name, &I, std::min(Version, Wanted));
  };
  if (Is(wl_compositor_interface) && Version >= kCompositorVersion) {
    Compositor = static_cast<wl_compositor*>(BindAt(wl_compositor_interface, kCompositorVersion));
  } else if (Is(wl_shm_interface)) {
    Shm = static_cast<wl_shm*>(BindAt(wl_shm_interface, 1));
  } else if (Is(xdg_wm_base_interface)) {
    WmBase = static_cast<xdg_wm_base*>(BindAt(xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(WmBase, &WmBaseListener, this);
  } else if (Is(wl_seat_interface) && !Seat) {
    Seat = static_cast<wl_seat*>(BindAt(wl_seat_interface, kSeatVersion));
    wl_seat_add_listener(Seat, &SeatListener, this);
  } else if (Is(wl_output_interface) && Version >= kOutputVersion) {
    auto* Output = static_cast<wl_output*>(BindAt(wl_output_interface, kOutputVersion));
    Outputs.push_back({Output, Name, 1, {}});
    wl_output_add_listener(Output, &OutputListener, this);
  } else if (Is(wp_viewporter_interface)) {
    Viewporter = static_cast<wp_viewporter*>(BindAt(wp_viewporter_interface, 1));
  } else if (Is(wp_fractional_scale_manager_v1_interface)) {
    FractionalManager = static_cast<wp_fractional_scale_manager_v1*>(
        BindAt(wp_fractional_scale_manager_v1_interface, 1));
  } else if (Is(zxdg_decoration_manager_v1_interface)) {
    Decorations =
        static_cast<zxdg_decoration_manager_v1*>(BindAt(zxdg_decoration_manager_v1_interface, 1));
  } else if (Is(xdg_activation_v1_interface)) {
    Activation = static_cast<xdg_activation_v1*>(BindAt(xdg_activation_v1_interface, 1));
  }
}

void TWaylandBackend::OnGlobalRemoved(std::uint32_t Name) {
  for (auto It = Outputs.begin(); It != Outputs.end(); ++It) {
    if (It->Name != Name) continue;
    std::erase(EnteredOutputs, It->Output);
    wl_output_destroy(It->Output);
    Outputs.erase(It);
    ScaleMayHaveChanged();
    return;
  }
}

TWaylandBackend::TOutput* TWaylandBackend::OutputOf(wl_output* Output) {
  for (TOutput& O : Outputs)
    if (O.Output == Output) return &O;
  return nullptr;
}

bool TWaylandBackend::Bind(std::string& Error) {
  Registry = wl_display_get_registry(Display);
  wl_registry_add_listener(Registry, &RegistryListener, this);
  // The globals, then what they say of themselves (the outputs' scales, the seat's devices).
  if (Wl().wl_display_roundtrip(Display) < 0 || Wl().wl_display_roundtrip(Display) < 0) {
    Error = "the Wayland compositor closed the connection";
    return false;
  }
  const char* Missing = !Compositor ? "wl_compositor 4"
                        : !Shm      ? "wl_shm"
                        : !WmBase   ? "xdg_wm_base"
                        : !Seat     ? "wl_seat"
                                    : nullptr;
  if (Missing) {
    Error = std::string("the Wayland compositor offers no ") + Missing;
    return false;
  }
  Dpi = DpiOfScale120(Scale120());
  if (Dpi > kDesignDpi) ReadScaledPicturesAhead();
  return true;
}

// The window -------------------------------------------------------------------------------

const wl_surface_listener TWaylandBackend::SurfaceListener = {
    [](void* Data, wl_surface*, wl_output* Output) {
      Self(Data).EnteredOutputs.push_back(Output);
      Self(Data).ScaleMayHaveChanged();
    },
    [](void* Data, wl_surface*, wl_output* Output) {
      std::erase(Self(Data).EnteredOutputs, Output);
      Self(Data).ScaleMayHaveChanged();
    }};

const xdg_surface_listener TWaylandBackend::XdgSurfaceListener = {
    [](void* Data, xdg_surface* Surface, std::uint32_t Serial) {
      xdg_surface_ack_configure(Surface, Serial);
      Self(Data).Configured = true;
    }};

// The size is the window's own: the compositor's suggestions are not taken.
const xdg_toplevel_listener TWaylandBackend::ToplevelListener = {
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
    [](void* Data, xdg_toplevel*) {
      TWaylandBackend& B = Self(Data);
      if (B.Events && !B.Dialog) B.Events->CloseRequested();
    },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {}};

const wp_fractional_scale_v1_listener TWaylandBackend::FractionalListener = {
    [](void* Data, wp_fractional_scale_v1*, std::uint32_t Scale) {
      Self(Data).Fractional120 = static_cast<int>(Scale);
      Self(Data).ScaleMayHaveChanged();
    }};

const wl_callback_listener TWaylandBackend::FrameListener = {
    [](void* Data, wl_callback* Callback, std::uint32_t) {
      wl_callback_destroy(Callback);
      Self(Data).FrameCallback = nullptr;
      Self(Data).OnFrameDone();
    }};

int TWaylandBackend::ScreenDpi() { return Dpi; }

int TWaylandBackend::Scale120() const {
  if (Fractional120 > 0) return Fractional120;
  int Scale = 0;
  for (const TOutput& O : Outputs)
    if (EnteredOutputs.empty() ||
        std::find(EnteredOutputs.begin(), EnteredOutputs.end(), O.Output) != EnteredOutputs.end())
      Scale = std::max(Scale, O.Scale);
  return 120 * std::max(1, Scale);
}

void TWaylandBackend::ScaleMayHaveChanged() {
  const int Now = DpiOfScale120(Scale120());
  if (Now == Dpi) return;
  Dpi = Now;
  // Before the window opens the core asks ScreenDpi; once it is open it hears of the change.
  if (Surface && Events) Events->DpiChanged(Dpi);
}

TSize TWaylandBackend::LogicalSize() const { return vcl::LogicalSize(ClientSize, Scale120()); }

// With a viewport the buffer's pixels are shown at the window's size in the compositor's units,
// whatever the scale; without one, at the output's integer scale.
void TWaylandBackend::SetSurfaceSize() {
  const TSize Logical = LogicalSize();
  if (Viewport)
    wp_viewport_set_destination(Viewport, Logical.Width, Logical.Height);
  else
    wl_surface_set_buffer_scale(Surface, Scale120() / 120);
  xdg_toplevel_set_min_size(Toplevel, Logical.Width, Logical.Height);
  xdg_toplevel_set_max_size(Toplevel, Logical.Width, Logical.Height);
}

void TWaylandBackend::OpenWindow(const TWindowSettings& Settings, TWindowEvents& WindowEvents) {
  Events = &WindowEvents;
  ClientSize = {Settings.ClientWidth, Settings.ClientHeight};
  if (!Buffers.Create(Shm, ClientSize.Width, ClientSize.Height))
    throw EWindowSystemError("Cannot make the window's buffers of " +
                             std::to_string(ClientSize.Width) + " x " +
                             std::to_string(ClientSize.Height) + " pixels");
  Surface = wl_compositor_create_surface(Compositor);
  wl_surface_add_listener(Surface, &SurfaceListener, this);
  if (Viewporter) Viewport = wp_viewporter_get_viewport(Viewporter, Surface);
  if (FractionalManager && Viewport) {
    Fractional = wp_fractional_scale_manager_v1_get_fractional_scale(FractionalManager, Surface);
    wp_fractional_scale_v1_add_listener(Fractional, &FractionalListener, this);
  }
  XdgSurface = xdg_wm_base_get_xdg_surface(WmBase, Surface);
  xdg_surface_add_listener(XdgSurface, &XdgSurfaceListener, this);
  Toplevel = xdg_surface_get_toplevel(XdgSurface);
  xdg_toplevel_add_listener(Toplevel, &ToplevelListener, this);
  xdg_toplevel_set_title(Toplevel, Settings.Title.c_str());
  xdg_toplevel_set_app_id(Toplevel, "veltrix");
  // The title bar and its close button are the compositor's where it draws them; where it does
  // not (weston, GNOME's), the window has none.
  if (Decorations) {
    Decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(Decorations, Toplevel);
    zxdg_toplevel_decoration_v1_set_mode(Decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  SetSurfaceSize();
  if (Activation && !StartToken.empty())
    xdg_activation_v1_activate(Activation, std::exchange(StartToken, {}).c_str(), Surface);
  // The first commit has no buffer: the compositor answers it with the first configure, after
  // which the first frame may be attached (WaitMessages asks the core for it).
  wl_surface_commit(Surface);
  Wl().wl_display_flush(Display);
}

void TWaylandBackend::CloseWindow() {
  if (!Surface) return;
  if (FrameCallback) wl_callback_destroy(FrameCallback);
  FrameCallback = nullptr;
  if (Fractional) wp_fractional_scale_v1_destroy(Fractional);
  if (Viewport) wp_viewport_destroy(Viewport);
  if (Decoration) zxdg_toplevel_decoration_v1_destroy(Decoration);
  Decoration = nullptr;
  xdg_toplevel_destroy(Toplevel);
  xdg_surface_destroy(XdgSurface);
  wl_surface_destroy(Surface);
  Buffers.Destroy();
  Fractional = nullptr;
  Viewport = nullptr;
  Toplevel = nullptr;
  XdgSurface = nullptr;
  Surface = nullptr;
  EnteredOutputs.clear();
  Fractional120 = 0;
  Configured = Painted = false;
  ShownFrame = nullptr;
  Unshown.clear();
  Events = nullptr;
  Wl().wl_display_flush(Display);
}

void TWaylandBackend::ResizeClient(TSize Size) {
  if (!Surface || Size == ClientSize) return;
  ClientSize = Size;
  if (!Buffers.Create(Shm, Size.Width, Size.Height))
    throw EWindowSystemError("Cannot make the window's buffers of " + std::to_string(Size.Width) +
                             " x " + std::to_string(Size.Height) + " pixels");
  SetSurfaceSize();
  ShownFrame = nullptr;
  Unshown.clear();
}

// Presented at once where the compositor has drawn the last commit; otherwise gathered and
// committed when it has (its frame callback), so that a storm of changes costs one frame each
// time the compositor draws.
void TWaylandBackend::Present(const TFramebuffer& Frame, const TRect& Rect) {
  if (!Surface || !Painted) return;
  const TRect Area = Rect.Intersect({0, 0, ClientSize.Width, ClientSize.Height});
  if (Area.IsEmpty()) return;
  ShownFrame = &Frame;
  AddDamage(Unshown, Area);
  if (!FrameCallback) OnFrameDone();
}

void TWaylandBackend::OnFrameDone() {
  if (Unshown.empty() || !ShownFrame || !Surface) return;
  wl_buffer* Buffer = Buffers.Fill(*ShownFrame, Unshown);
  if (!Buffer) return;  // both held: the next frame callback tries again
  Commit(Buffer, std::exchange(Unshown, {}));
}

void TWaylandBackend::Commit(wl_buffer* Buffer, const std::vector<TRect>& Areas) {
  wl_surface_attach(Surface, Buffer, 0, 0);
  for (const TRect& Area : Areas) {
    wl_surface_damage_buffer(Surface, Area.Left, Area.Top, Area.Width(), Area.Height());
    // What went to the compositor, for the tests that check no event copies the whole frame.
    if (TracePresent)
      std::fprintf(stderr, "veltrix: present %d %d %d %d\n", Area.Left, Area.Top, Area.Width(),
                   Area.Height());
  }
  FrameCallback = wl_surface_frame(Surface);
  wl_callback_add_listener(FrameCallback, &FrameListener, this);
  wl_surface_commit(Surface);
  Wl().wl_display_flush(Display);
}

void TWaylandBackend::WaitMessages(int TimeoutMs) {
  const TWaylandClientTable& C = Wl();
  while (C.wl_display_prepare_read(Display) != 0) C.wl_display_dispatch_pending(Display);
  // A request the compositor cannot take now (its socket is full) goes with the next poll.
  while (C.wl_display_flush(Display) < 0 && errno == EAGAIN) {
    pollfd Out{C.wl_display_get_fd(Display), POLLOUT, 0};
    poll(&Out, 1, -1);
  }
  const bool Due = Configured && !Painted;
  int Timeout = Due ? 0 : RepeatTimeout(TimeoutMs);
  PollFds.assign(1, pollfd{C.wl_display_get_fd(Display), POLLIN, 0});
  if (Accessible) Accessible->Prepare(PollFds, Timeout);
  // Last, after the bridge's: the news that a program started has ended.
  const int ChildEvents = Programs.ChildEvents();
  if (ChildEvents >= 0) PollFds.push_back(pollfd{ChildEvents, POLLIN, 0});
  const int Ready = poll(PollFds.data(), PollFds.size(), Timeout);
  if (Ready > 0 && PollFds[0].revents)
    C.wl_display_read_events(Display);
  else
    C.wl_display_cancel_read(Display);
  if (Ready < 0 && errno != EINTR) std::perror("veltrix: poll");
  C.wl_display_dispatch_pending(Display);
  if (Accessible) Accessible->Dispatch(PollFds.data() + 1);
  if (ChildEvents >= 0 && PollFds.back().revents)
    for (const TStartFailure& Failure : Programs.Reap())
      if (Events) Events->ProgramFailed(Failure);
  if (const int Fault = C.wl_display_get_error(Display))
    throw EWindowSystemError(std::string("The connection to the Wayland compositor failed: ") +
                             std::strerror(Fault));
  // What waited for a buffer the compositor held goes out once it lets one go.
  if (!FrameCallback && !Unshown.empty()) OnFrameDone();
  if (Dialog) Dialog->Flush();
  if (Popup) Popup->Flush();
  RepeatKeys();
  // What the box's keys changed in it (its focused button, a press).
  if (Dialog) AccessibleBoxChanged();
  // The first configure lets the first frame out: the core draws it whole, as on an expose.
  if (Configured && !Painted && Events) {
    Painted = true;
    Events->Paint({0, 0, ClientSize.Width, ClientSize.Height});
    EndStartReading();
  }
  if (Tree && Painted && !AccessibleTried) StartAccessible();
}

// Wayland names no accessibility bus of its own: the environment's, else the session bus's.
void TWaylandBackend::StartAccessible() {
  AccessibleTried = true;
  Accessible = TDesktopAccessible::Start(
      *Tree, Surface && KeyboardSurface == Surface,
      [this] {
        return TWindowPlace{ClientSize, std::nullopt};
      },
      [this] { return Dialog != nullptr; }, {});
}

void TWaylandBackend::SetAccessibleTree(TAccessibleTree* NewTree) {
  if (Accessible && !NewTree) Accessible->TreeGone();
  Tree = NewTree;
}

void TWaylandBackend::AccessibleChanged(int Child, TAccessibleChange Change) {
  if (Accessible) Accessible->Changed(Child, Change);
}

void TWaylandBackend::AccessibleBoxChanged() {
  if (Accessible) Accessible->BoxChanged(Dialog);
}

// The keyboard went to the window, to its box or elsewhere.
void TWaylandBackend::AccessibleFocusChanged() {
  if (!Accessible) return;
  Accessible->WindowActive(Surface && KeyboardSurface == Surface);
  AccessibleBoxChanged();
}

// The desktop's font where it has one, else the built-in font: the texts show either way.
std::unique_ptr<TTextFont> TWaylandBackend::OpenTextFont(int FontDpi) {
  if (std::unique_ptr<TTextFont> Font = OpenDesktopFont(FontDpi)) return Font;
  return MakeBitmapFont(ScaleForDpi(FontDpi));
}

std::unique_ptr<TOwnedWindow> TWaylandBackend::OpenPopup(const TOwnedWindowSettings& Settings) {
  return TWaylandOwned::OpenPopup(*this, Settings);
}

// The box over the window, which takes no input while it is open.
std::unique_ptr<TOwnedWindow> TWaylandBackend::OpenDialog(const TOwnedWindowSettings& Settings,
                                                          TWindowEvents& DialogEvents,
                                                          TAccessibleTree& BoxTree,
                                                          const std::string& Text) {
  return TWaylandOwned::OpenDialog(*this, Settings, DialogEvents, BoxTree, Text);
}

void TWaylandBackend::LogError(const std::string& Text) {
  std::fprintf(stderr, "veltrix: %s\n", Text.c_str());
}

std::optional<TStartFailure> TWaylandBackend::StartProgram(const TStartRequest& Request) {
  const std::string Token = ActivationToken();
  if (Token.empty()) return Programs.Start(Request);
  // The program finds it in its environment, for this start only.
  setenv("XDG_ACTIVATION_TOKEN", Token.c_str(), 1);
  std::optional<TStartFailure> Failure = Programs.Start(Request);
  unsetenv("XDG_ACTIVATION_TOKEN");
  return Failure;
}

// Asked on a queue of its own, so that waiting for it dispatches no other event into the core.
std::string TWaylandBackend::ActivationToken() {
  if (!Activation || !Surface) return {};
  const TWaylandClientTable& C = Wl();
  wl_event_queue* Queue = C.wl_display_create_queue(Display);
  xdg_activation_token_v1* Request = xdg_activation_v1_get_activation_token(Activation);
  C.wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(Request), Queue);
  static const xdg_activation_token_v1_listener Listener = {
      [](void* Data, xdg_activation_token_v1*, const char* Token) {
        *static_cast<std::string*>(Data) = Token;
      }};
  std::string Token;
  xdg_activation_token_v1_add_listener(Request, &Listener, &Token);
  if (InputSerial) xdg_activation_token_v1_set_serial(Request, InputSerial, Seat);
  xdg_activation_token_v1_set_app_id(Request, "veltrix");
  xdg_activation_token_v1_set_surface(Request, Surface);
  xdg_activation_token_v1_commit(Request);
  // The compositor answers the commit before the round trip's end.
  C.wl_display_roundtrip_queue(Display, Queue);
  xdg_activation_token_v1_destroy(Request);
  C.wl_event_queue_destroy(Queue);
  return Token;
}

std::uint64_t TWaylandBackend::NowMs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<std::uint64_t>(Now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(Now.tv_nsec) / 1000000;
}

}  // namespace vcl
