// The Wayland backend: one xdg_toplevel showing the core's framebuffer through two wl_shm
// buffers, at the scale the compositor prefers for it; input through wl_seat and xkbcommon;
// programs start through the POSIX services, with an activation token; screen readers through
// the desktop's services. The buffers and the input are modules of their own.
#pragma once

#include <poll.h>

#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/DesktopAccessible.h"
#include "backends/posix/PosixPrograms.h"
#include "backends/wayland/WaylandBuffers.h"
#include "backends/wayland/WaylandConnect.h"
#include "backends/wayland/WaylandProtocols.h"
#include "backends/wayland/WaylandScale.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TWaylandOwned;

class TWaylandBackend : public TBackend {
 public:
  // ConnectWayland's.
  static std::unique_ptr<TWaylandBackend> Connect(std::string& Error);
  ~TWaylandBackend() override;
  TWaylandBackend(const TWaylandBackend&) = delete;
  TWaylandBackend& operator=(const TWaylandBackend&) = delete;

  void OpenWindow(const TWindowSettings& Settings, TWindowEvents& Events) override;
  void CloseWindow() override;
  int ScreenDpi() override;
  void ResizeClient(TSize Size) override;
  void Present(const TFramebuffer& Frame, const TRect& Rect) override;
  void WaitMessages(int TimeoutMs) override;

  // The compositor tells the window of the pointer only while it is over it.
  std::optional<TPoint> PointerPosition() override;

  std::unique_ptr<TTextFont> OpenTextFont(int Dpi) override;
  std::unique_ptr<TOwnedWindow> OpenPopup(const TOwnedWindowSettings& Settings) override;
  std::unique_ptr<TOwnedWindow> OpenDialog(const TOwnedWindowSettings& Settings,
                                           TWindowEvents& Events, TAccessibleTree& Tree,
                                           const std::string& Text) override;
  void LogError(const std::string& Text) override;
  void SetAccessibleTree(TAccessibleTree* Tree) override;
  void AccessibleChanged(int Child, TAccessibleChange Change) override;

  std::optional<TStartFailure> StartProgram(const TStartRequest& Request) override;
  std::string LauncherFolder() override { return Programs.LauncherFolder(); }
  char PathDelimiter() override { return '/'; }

  TColor SysColor(int Index) override { return DefaultSysColor(Index); }
  std::uint64_t NowMs() override;

 private:
  struct TOutput {
    wl_output* Output = nullptr;
    std::uint32_t Name = 0;
    int Scale = 1;
    TSize Mode;  // its current mode, in its pixels
  };

  friend class TWaylandOwned;

  TWaylandBackend(wl_display* Display);
  // Binds the globals; false, naming the first one missing in Error, without those required.
  bool Bind(std::string& Error);

  // The registry, the shell and the window.
  static const wl_registry_listener RegistryListener;
  static const xdg_wm_base_listener WmBaseListener;
  static const wl_output_listener OutputListener;
  static const wl_surface_listener SurfaceListener;
  static const xdg_surface_listener XdgSurfaceListener;
  static const xdg_toplevel_listener ToplevelListener;
  static const wp_fractional_scale_v1_listener FractionalListener;
  static const wl_callback_listener FrameListener;
  void OnGlobal(wl_registry* Registry, std::uint32_t Name, const char* Interface,
                std::uint32_t Version);
  void OnGlobalRemoved(std::uint32_t Name);
  TOutput* OutputOf(wl_output* Output);

  // The scale, in 120ths: the compositor's fractional one for the window where it says one,
  // else the largest integer scale of the outputs the window is on (of all of them before it is
  // on any). A change while the window is open draws it again at once.
  int Scale120() const;
  void ScaleMayHaveChanged();
  // The window's size in the compositor's units.
  TSize LogicalSize() const;
  void SetSurfaceSize();

  // Commits what was presented while the compositor drew the last frame.
  void OnFrameDone();
  void Commit(wl_buffer* Buffer, const std::vector<TRect>& Areas);

  // Input (WaylandInput.cpp).
  static const wl_seat_listener SeatListener;
  static const wl_pointer_listener PointerListener;
  static const wl_keyboard_listener KeyboardListener;
  void OnSeatCapabilities(std::uint32_t Capabilities);
  // Where a surface's input goes: the window's events (none while a box is open) or the box's,
  // and the surface's size in device pixels and in the compositor's units.
  struct TInputTarget {
    TWindowEvents* Events = nullptr;
    TSize Device, Logical;
  };
  TInputTarget TargetOf(wl_surface* Surface) const;
  void OnPointerEnter(std::uint32_t Serial, wl_surface* Surface, wl_fixed_t X, wl_fixed_t Y);
  void OnPointerMotion(wl_fixed_t X, wl_fixed_t Y);
  void OnPointerButton(std::uint32_t Serial, std::uint32_t Time, std::uint32_t Button,
                       std::uint32_t State);
  void OnPointerLeave();
  void OnPointerFrame();
  void OnKeymap(std::uint32_t Format, int Fd, std::uint32_t Size);
  void OnKeyboardEnter(std::uint32_t Serial, wl_surface* Surface, const wl_array* Keys);
  void OnKeyboardLeave();
  void OnKey(std::uint32_t Serial, std::uint32_t Key, std::uint32_t State);
  void OnModifiers(std::uint32_t Depressed, std::uint32_t Latched, std::uint32_t Locked,
                   std::uint32_t Group);
  void ReportKey(std::uint32_t Code, bool Press, bool Repeat);
  void RepeatKeys();
  int RepeatTimeout(int TimeoutMs);
  void SetCursor(std::uint32_t Serial);
  TShiftState Shift() const;
  TPoint ToClient(wl_fixed_t X, wl_fixed_t Y) const;
  // The dialog or popup went: no input goes to it any more.
  void OwnedGone(TWaylandOwned* Owned);
  void ReleaseInput();

  // The accessibility bus, which knows nothing of where the window is on the screen: places are
  // given in the window, as the compositor gives them.
  void StartAccessible();
  void AccessibleBoxChanged();
  void AccessibleFocusChanged();

  // A token that lets the program started take the focus, or empty where the compositor gives
  // none.
  std::string ActivationToken();

  wl_display* const Display;
  TPosixPrograms Programs;
  bool TracePresent = false;
  // The token the desktop started the launcher with (XDG_ACTIVATION_TOKEN), which lets its
  // window take the focus; the programs it starts get tokens of their own.
  std::string StartToken;

  wl_registry* Registry = nullptr;
  wl_compositor* Compositor = nullptr;
  wl_shm* Shm = nullptr;
  xdg_wm_base* WmBase = nullptr;
  wl_seat* Seat = nullptr;
  wp_viewporter* Viewporter = nullptr;
  wp_fractional_scale_manager_v1* FractionalManager = nullptr;
  xdg_activation_v1* Activation = nullptr;
  zxdg_decoration_manager_v1* Decorations = nullptr;
  std::vector<TOutput> Outputs;

  // The window.
  TWindowEvents* Events = nullptr;
  wl_surface* Surface = nullptr;
  xdg_surface* XdgSurface = nullptr;
  xdg_toplevel* Toplevel = nullptr;
  zxdg_toplevel_decoration_v1* Decoration = nullptr;
  wp_viewport* Viewport = nullptr;
  wp_fractional_scale_v1* Fractional = nullptr;
  std::vector<wl_output*> EnteredOutputs;
  int Fractional120 = 0;  // the compositor's preferred scale for the window, where it says one
  int Dpi = 96;           // the scale the window is drawn at
  TSize ClientSize;       // in device pixels
  bool Configured = false;
  bool Painted = false;  // the core was asked for the first frame
  TWaylandBuffers Buffers;
  const TFramebuffer* ShownFrame = nullptr;
  wl_callback* FrameCallback = nullptr;  // the compositor has not yet drawn the last commit
  std::vector<TRect> Unshown;            // presented since, to commit when it has
  TWaylandOwned* Dialog = nullptr;       // the open message box: the window takes no input
  TWaylandOwned* Popup = nullptr;        // the hint

  // The seat.
  wl_pointer* Pointer = nullptr;
  wl_keyboard* Keyboard = nullptr;
  std::uint32_t InputSerial = 0;  // of the last press, for the activation token
  bool PointerIn = false;
  wl_surface* PointerSurface = nullptr;   // the surface the pointer is over
  wl_surface* KeyboardSurface = nullptr;  // the surface that has the keyboard
  bool HadKeyboard = false;               // the window had the keyboard's focus before
  bool MotionPending = false;
  TPoint PointerAt;
  unsigned ButtonsDown = 0;  // by TMouseButton
  bool HavePrevPress = false;
  std::uint32_t PrevPressTime = 0;
  TPoint PrevPressAt;
  wl_cursor_theme* CursorTheme = nullptr;
  int CursorThemeScale = 0;
  wl_surface* CursorSurface = nullptr;

  xkb_context* XkbContext = nullptr;
  xkb_keymap* Keymap = nullptr;
  xkb_state* XkbState = nullptr;
  xkb_state* UnshiftedState = nullptr;  // the same without Shift, for the keypad's keys
  xkb_mod_mask_t ShiftMask = 0;
  std::bitset<768> KeysDown;  // by evdev key code, to tell the auto-repeat from a new press
  int RepeatRate = 25;        // per second; 0: keys do not repeat
  int RepeatDelay = 600;      // ms
  std::uint32_t RepeatCode = 0;
  std::uint64_t NextRepeat = 0;

  // The accessibility bus gets the window's tree once its first frame is out, so that starting
  // the bridge does not hold that frame back; the bridge's waits then join the window's.
  TAccessibleTree* Tree = nullptr;
  bool AccessibleTried = false;
  std::unique_ptr<TDesktopAccessible> Accessible;
  std::vector<pollfd> PollFds;  // the compositor's connection, the bridge's, then the programs'
};

}  // namespace vcl
