// The seat's pointer and keyboard in the core's terms; the keyboard's auto-repeat is the
// client's on Wayland, at the rate the compositor gives.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "backends/wayland/WaylandBackend.h"
#include "backends/wayland/WaylandKeys.h"
#include "backends/wayland/WaylandOwned.h"

namespace vcl {

namespace {

const TXkbTable& Xkb() { return WaylandLibraries().Xkb; }

// Data is the backend, which the add_listener calls pass as this.
TWaylandBackend& Self(void* Data) { return *static_cast<TWaylandBackend*>(Data); }

// Windows' double-click limits.
constexpr std::uint32_t DoubleClickMs = 500;
// In device pixels, as PointerAt is, and tested on each axis by itself.
constexpr int DoubleClickDistance = 4;

// The mouse buttons by evdev code (linux/input-event-codes.h).
struct TEvdevButton {
  std::uint32_t Code;
  TMouseButton Button;
};
constexpr TEvdevButton kButtons[] = {{0x110, mbLeft}, {0x111, mbRight}, {0x112, mbMiddle}};

// Null for a button outside the table; OnPointerButton then drops the event before it touches
// ButtonsDown or InputSerial.
const TEvdevButton* ButtonOf(std::uint32_t Code) {
  for (const TEvdevButton& B : kButtons)
    if (B.Code == Code) return &B;
  return nullptr;
}

}  // namespace

// libwayland aborts on an event whose listener entry is null, so the events ignored here and in
// the pointer's table have empty functions.
const wl_seat_listener TWaylandBackend::SeatListener = {
    [](void* Data, wl_seat*, std::uint32_t Capabilities) {
      Self(Data).OnSeatCapabilities(Capabilities);
    },
    [](void*, wl_seat*, const char*) {}};

// The entries stand in the protocol's order of events. The scrolling ones are empty, so the wheel
// reaches nobody.
const wl_pointer_listener TWaylandBackend::PointerListener = {
    [](void* Data, wl_pointer*, std::uint32_t Serial, wl_surface* Surface, wl_fixed_t X,
       wl_fixed_t Y) { Self(Data).OnPointerEnter(Serial, Surface, X, Y); },
    [](void* Data, wl_pointer*, std::uint32_t, wl_surface*) { Self(Data).OnPointerLeave(); },
    [](void* Data, wl_pointer*, std::uint32_t, wl_fixed_t X, wl_fixed_t Y) {
      Self(Data).OnPointerMotion(X, Y);
    },
    [](void* Data, wl_pointer*, std::uint32_t Serial, std::uint32_t Time, std::uint32_t Button,
       std::uint32_t State) { Self(Data).OnPointerButton(Serial, Time, Button, State); },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void* Data, wl_pointer*) { Self(Data).OnPointerFrame(); },
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {}};

const wl_keyboard_listener TWaylandBackend::KeyboardListener = {
    [](void* Data, wl_keyboard*, std::uint32_t Format, std::int32_t Fd, std::uint32_t Size) {
      Self(Data).OnKeymap(Format, Fd, Size);
    },
    [](void* Data, wl_keyboard*, std::uint32_t Serial, wl_surface* Surface, wl_array* Keys) {
      Self(Data).OnKeyboardEnter(Serial, Surface, Keys);
    },
    [](void* Data, wl_keyboard*, std::uint32_t, wl_surface*) { Self(Data).OnKeyboardLeave(); },
    [](void* Data, wl_keyboard*, std::uint32_t Serial, std::uint32_t, std::uint32_t Key,
       std::uint32_t State) { Self(Data).OnKey(Serial, Key, State); },
    [](void* Data, wl_keyboard*, std::uint32_t, std::uint32_t Depressed, std::uint32_t Latched,
       std::uint32_t Locked,
       std::uint32_t Group) { Self(Data).OnModifiers(Depressed, Latched, Locked, Group); },
    [](void* Data, wl_keyboard*, std::int32_t Rate, std::int32_t Delay) {
      // A rate of 0 turns the auto-repeat off; OnKey, RepeatKeys and RepeatTimeout test for it,
      // RepeatKeys before it divides by it.
      Self(Data).RepeatRate = std::max(0, Rate);
      Self(Data).RepeatDelay = std::max(0, Delay);
    }};

// The compositor sends the whole set of capabilities each time, so a device is made when its bit
// appears and released when it goes; a bit that stays as it was changes nothing.
void TWaylandBackend::OnSeatCapabilities(std::uint32_t Capabilities) {
  const bool HasPointer = Capabilities & WL_SEAT_CAPABILITY_POINTER;
  const bool HasKeyboard = Capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (HasPointer && !Pointer) {
    Pointer = wl_seat_get_pointer(Seat);
    wl_pointer_add_listener(Pointer, &PointerListener, this);
  } else if (!HasPointer && Pointer) {
    wl_pointer_release(Pointer);
    Pointer = nullptr;
  }
  if (HasKeyboard && !Keyboard) {
    Keyboard = wl_seat_get_keyboard(Seat);
    wl_keyboard_add_listener(Keyboard, &KeyboardListener, this);
  } else if (!HasKeyboard && Keyboard) {
    wl_keyboard_release(Keyboard);
    Keyboard = nullptr;
  }
}

// Each pointer is cleared once released, so a second call finds nothing to do. The cursor's
// surface goes before the theme, which owns the buffer attached to it.
void TWaylandBackend::ReleaseInput() {
  if (Pointer) wl_pointer_release(Pointer);
  if (Keyboard) wl_keyboard_release(Keyboard);
  Pointer = nullptr;
  Keyboard = nullptr;
  if (CursorSurface) wl_surface_destroy(CursorSurface);
  if (CursorTheme) WaylandLibraries().Cursor.wl_cursor_theme_destroy(CursorTheme);
  CursorSurface = nullptr;
  CursorTheme = nullptr;
  if (UnshiftedState) Xkb().xkb_state_unref(UnshiftedState);
  if (XkbState) Xkb().xkb_state_unref(XkbState);
  if (Keymap) Xkb().xkb_keymap_unref(Keymap);
  if (XkbContext) Xkb().xkb_context_unref(XkbContext);
  UnshiftedState = XkbState = nullptr;
  Keymap = nullptr;
  XkbContext = nullptr;
}

// Pointer ----------------------------------------------------------------------------------

// The compositor's units on the surface, as the client area's device pixels.
// The window's input goes to the core's window, but for nothing while a box is open; the box's
// to the box. Anything else (the hint, a surface gone) takes none.
TWaylandBackend::TInputTarget TWaylandBackend::TargetOf(wl_surface* Target) const {
  // Target is tested first because Surface is null without a window, and a null Target would then
  // match it. While a box is open the sizes are still filled in, so that ToClient keeps giving
  // true places though no events go out.
  if (Target && Target == Surface) return {Dialog ? nullptr : Events, ClientSize, LogicalSize()};
  if (Dialog && Target == Dialog->Surface())
    return {&Dialog->Events(), Dialog->DeviceSize(), Dialog->LogicalSize()};
  return {};
}

TPoint TWaylandBackend::ToClient(wl_fixed_t X, wl_fixed_t Y) const {
  // The place is worked out for PointerSurface, which therefore has to be set before this is
  // called. A surface that takes no input has a logical width of 0 and gives the default point,
  // without a division by zero.
  const TInputTarget T = TargetOf(PointerSurface);
  return T.Logical.Width > 0 ? DevicePoint(X, Y, T.Device, T.Logical) : TPoint{};
}

void TWaylandBackend::OwnedGone(TWaylandOwned* Owned) {
  // Owned must still have its surface here. A surface made later may get the same address, so a
  // pointer left behind could match the wrong one.
  if (PointerSurface == Owned->Surface()) {
    PointerSurface = nullptr;
    PointerIn = false;
  }
  if (KeyboardSurface == Owned->Surface()) KeyboardSurface = nullptr;
  if (Popup == Owned) Popup = nullptr;
  if (Dialog != Owned) return;
  // The bus lets the box go before it does.
  Dialog = nullptr;
  AccessibleBoxChanged();
}

std::optional<TPoint> TWaylandBackend::PointerPosition() {
  // PointerIn is set for the main window alone, so there is no position while the pointer is over
  // a box or the hint.
  if (!Surface || !PointerIn) return std::nullopt;
  return PointerAt;
}

TShiftState TWaylandBackend::Shift() const {
  TShiftState S;
  if (XkbState) {
    // xkbcommon answers 1 for active, 0 for not, and -1 where the keymap has no such modifier;
    // hence the test for more than 0, not for nonzero.
    if (Xkb().xkb_state_mod_name_is_active(XkbState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) >
        0)
      S << ssShift;
    if (Xkb().xkb_state_mod_name_is_active(XkbState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) >
        0)
      S << ssCtrl;
    if (Xkb().xkb_state_mod_name_is_active(XkbState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) >
        0)
      S << ssAlt;
  }
  // The buttons come from the pointer's own events, so they are reported even before a keymap has
  // arrived.
  if (ButtonsDown & (1u << mbLeft)) S << ssLeft;
  if (ButtonsDown & (1u << mbRight)) S << ssRight;
  if (ButtonsDown & (1u << mbMiddle)) S << ssMiddle;
  return S;
}

// The arrow, from the cursor theme (XCURSOR_THEME, XCURSOR_SIZE as X programs take them) at the
// window's scale.
void TWaylandBackend::SetCursor(std::uint32_t Serial) {
  const TWaylandCursorTable& C = WaylandLibraries().Cursor;
  if (!WaylandLibraries().HasCursor || !Pointer) return;
  // Rounded up to a whole buffer scale: 120 gives 1, 150 gives 269 / 120 = 2, and 240 gives 2.
  const int Scale = (Scale120() + 119) / 120;
  // A theme is loaded for one pixel size, so a change of scale needs it loaded again.
  if (CursorTheme && CursorThemeScale != Scale) {
    C.wl_cursor_theme_destroy(CursorTheme);
    CursorTheme = nullptr;
  }
  if (!CursorTheme) {
    const char* Size = std::getenv("XCURSOR_SIZE");
    // The size is in the compositor's units, 24 where the variable is absent or not a positive
    // number; at scale 2 the theme is asked for 48 pixels.
    const int Units = Size && std::atoi(Size) > 0 ? std::atoi(Size) : 24;
    CursorTheme = C.wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), Units * Scale, Shm);
    CursorThemeScale = Scale;
  }
  if (!CursorTheme) return;
  wl_cursor* Arrow = C.wl_cursor_theme_get_cursor(CursorTheme, "default");
  // Many X cursor themes know the arrow by this older name alone.
  if (!Arrow) Arrow = C.wl_cursor_theme_get_cursor(CursorTheme, "left_ptr");
  if (!Arrow || Arrow->image_count == 0) return;
  wl_cursor_image* Image = Arrow->images[0];
  if (!CursorSurface) CursorSurface = wl_compositor_create_surface(Compositor);
  // The buffer belongs to the theme and must not be destroyed here.
  wl_surface_attach(CursorSurface, C.wl_cursor_image_get_buffer(Image), 0, 0);
  wl_surface_set_buffer_scale(CursorSurface, Scale);
  wl_surface_damage(CursorSurface, 0, 0, static_cast<std::int32_t>(Image->width),
                    static_cast<std::int32_t>(Image->height));
  wl_surface_commit(CursorSurface);
  // The serial has to be that of the pointer's enter event, or the compositor ignores the request.
  // The hotspot is in surface units: pixel 8 at scale 2 becomes 4.
  wl_pointer_set_cursor(Pointer, Serial, CursorSurface,
                        static_cast<std::int32_t>(Image->hotspot_x) / Scale,
                        static_cast<std::int32_t>(Image->hotspot_y) / Scale);
}

void TWaylandBackend::OnPointerEnter(std::uint32_t Serial, wl_surface* Target, wl_fixed_t X,
                                     wl_fixed_t Y) {
  // The pointer's image is undefined after each enter until the client sets one, so this is done
  // whichever surface was entered.
  SetCursor(Serial);
  // Set before ToClient, which looks up the surface's sizes through it.
  PointerSurface = Target;
  PointerIn = Target && Target == Surface;
  PointerAt = ToClient(X, Y);
  // The enter event carries a place but no motion need follow, so it counts as a move itself.
  MotionPending = true;
  // A pointer of version 5 or later ends each group of events with a frame.
  if (wl_pointer_get_version(Pointer) < 5) OnPointerFrame();
}

void TWaylandBackend::OnPointerMotion(wl_fixed_t X, wl_fixed_t Y) {
  PointerAt = ToClient(X, Y);
  // Several motions before one frame overwrite PointerAt and lead to a single PointerMoved with
  // the last place.
  MotionPending = true;
  if (wl_pointer_get_version(Pointer) < 5) OnPointerFrame();
}

void TWaylandBackend::OnPointerFrame() {
  TWindowEvents* To = TargetOf(PointerSurface).Events;
  // The flag is cleared even when nobody takes the input, so a move made over the window while a
  // box is open is not reported after the box has gone.
  if (!std::exchange(MotionPending, false) || !To) return;
  To->PointerMoved(PointerAt, Shift());
}

void TWaylandBackend::OnPointerLeave() {
  // Looked up before PointerSurface is cleared, or there would be no one left to tell.
  // OnKeyboardLeave does the same for the keyboard.
  TWindowEvents* To = TargetOf(PointerSurface).Events;
  PointerSurface = nullptr;
  PointerIn = false;
  MotionPending = false;
  if (To) To->PointerLeft();
}

// While a button is down the compositor sends the pointer's events here, wherever it goes, as
// X's implicit grab does; the release comes with its true place, where the core finds no
// control.
void TWaylandBackend::OnPointerButton(std::uint32_t Serial, std::uint32_t Time, std::uint32_t Code,
                                      std::uint32_t State) {
  const TEvdevButton* B = ButtonOf(Code);
  if (!B) return;
  const bool Press = State == WL_POINTER_BUTTON_STATE_PRESSED;
  const unsigned Mask = 1u << B->Button;
  // Kept up to date before the target is checked, so a release that no one receives still clears
  // its bit. As Shift() reads it afterwards, ButtonDown's state includes the button pressed and
  // ButtonUp's no longer has it.
  ButtonsDown = Press ? ButtonsDown | Mask : ButtonsDown & ~Mask;
  if (Press) InputSerial = Serial;
  TWindowEvents* To = TargetOf(PointerSurface).Events;
  if (!To) return;
  // A move still waiting for its frame goes out first, so the core knows the pointer's new place
  // before the button acts there.
  if (std::exchange(MotionPending, false)) To->PointerMoved(PointerAt, Shift());
  if (!Press) {
    To->ButtonUp(B->Button, PointerAt, Shift());
    return;
  }
  if (B->Button != mbLeft) {
    // Another button in between breaks the pair: left, right, left gives no double click.
    HavePrevPress = false;
    To->ButtonDown(B->Button, PointerAt, Shift());
    return;
  }
  // Time is in milliseconds and wraps at 32 bits, which the unsigned difference survives: from
  // 0xFFFFFF00 to 0x10 is 272, still within 500.
  const bool Double = HavePrevPress && Time - PrevPressTime <= DoubleClickMs &&
                      std::abs(PointerAt.X - PrevPressAt.X) <= DoubleClickDistance &&
                      std::abs(PointerAt.Y - PrevPressAt.Y) <= DoubleClickDistance;
  // A double click uses up its first press. Left presses in one place at 0, 200, 400 and 600 ms
  // report down, double, down, double.
  HavePrevPress = !Double;
  PrevPressTime = Time;
  PrevPressAt = PointerAt;
  if (Double)
    To->ButtonDouble(mbLeft, PointerAt, Shift());
  else
    To->ButtonDown(mbLeft, PointerAt, Shift());
}

// Keyboard ---------------------------------------------------------------------------------

void TWaylandBackend::OnKeymap(std::uint32_t Format, int Fd, std::uint32_t Size) {
  void* Map = Format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
                  ? mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0)
                  : MAP_FAILED;
  // The descriptor is ours to close in each case, also for a format that is not mapped; a mapping
  // outlives it.
  close(Fd);
  if (Map == MAP_FAILED) return;
  if (!XkbContext) XkbContext = Xkb().xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* New = XkbContext ? Xkb().xkb_keymap_new_from_string(
                                     XkbContext, static_cast<const char*>(Map),
                                     XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
                               : nullptr;
  munmap(Map, Size);
  // A keymap that does not compile leaves the earlier one and its states in use.
  if (!New) return;
  if (UnshiftedState) Xkb().xkb_state_unref(UnshiftedState);
  if (XkbState) Xkb().xkb_state_unref(XkbState);
  if (Keymap) Xkb().xkb_keymap_unref(Keymap);
  Keymap = New;
  // Both states start with no modifiers; OnModifiers fills them in.
  XkbState = Xkb().xkb_state_new(Keymap);
  UnshiftedState = Xkb().xkb_state_new(Keymap);
  const xkb_mod_index_t Shift = Xkb().xkb_keymap_mod_get_index(Keymap, XKB_MOD_NAME_SHIFT);
  // Shift at index 0 gives the mask 1. A keymap without Shift gives 0, and OnModifiers then takes
  // nothing out.
  ShiftMask = Shift == XKB_MOD_INVALID ? 0 : 1u << Shift;
}

// The keys held as a window gets the keyboard were pressed for another one (the box that
// answered on one, say): as on X11, their auto-repeat is a repeat and their release that of a
// key never pressed here. Back from another window, the launcher may have missed the pointer's
// moves (a compositor's window switcher takes them).
void TWaylandBackend::OnKeyboardEnter(std::uint32_t, wl_surface* Target, const wl_array* Keys) {
  KeyboardSurface = Target;
  // The array's size is in bytes: 8 bytes are two key codes.
  const auto* Key = static_cast<const std::uint32_t*>(Keys->data);
  for (std::size_t I = 0; I < Keys->size / sizeof(std::uint32_t); ++I)
    if (Key[I] < KeysDown.size()) KeysDown.set(Key[I]);
  AccessibleFocusChanged();
  if (Target != Surface) return;
  // The first time the window gets the keyboard only sets HadKeyboard; later times report to the
  // core. The exchange stands first so that the flag is set even while a box is open.
  if (std::exchange(HadKeyboard, true) && !Dialog && Events) Events->PointerMayHaveMoved();
}

void TWaylandBackend::OnKeyboardLeave() {
  TWindowEvents* To = TargetOf(KeyboardSurface).Events;
  KeyboardSurface = nullptr;
  KeysDown.reset();  // their releases go to another window
  // Otherwise RepeatTimeout would go on waking the loop for a key that has no one to go to.
  RepeatCode = 0;
  AccessibleFocusChanged();
  if (To) To->FocusLost();
}

void TWaylandBackend::OnModifiers(std::uint32_t Depressed, std::uint32_t Latched,
                                  std::uint32_t Locked, std::uint32_t Group) {
  if (!XkbState) return;
  // The compositor gives one layout number, already the effective one, so it goes in as the locked
  // layout with the other two at 0.
  Xkb().xkb_state_update_mask(XkbState, Depressed, Latched, Locked, 0, 0, Group);
  // Shift is left out of the held and latched modifiers; Locked passes unchanged and so keeps Num
  // Lock.
  Xkb().xkb_state_update_mask(UnshiftedState, Depressed & ~ShiftMask, Latched & ~ShiftMask, Locked,
                              0, 0, Group);
}

void TWaylandBackend::OnKey(std::uint32_t Serial, std::uint32_t Key, std::uint32_t State) {
  // The bitset's test and set throw for a position outside it.
  if (Key >= KeysDown.size()) return;
  const bool Press = State == WL_KEYBOARD_KEY_STATE_PRESSED;
  const bool WasDown = KeysDown.test(Key);
  KeysDown.set(Key, Press);
  if (Press) InputSerial = Serial;
  // The A key, for example, is 30 in evdev and 38 in xkb.
  const std::uint32_t Code = Key + 8;  // evdev's codes are xkb's less 8
  // A new key that repeats takes over from the one repeating; a key that does not, such as Shift,
  // leaves the earlier one going.
  if (Press && RepeatRate > 0 && Keymap && Xkb().xkb_keymap_key_repeats(Keymap, Code)) {
    RepeatCode = Code;
    NextRepeat = NowMs() + static_cast<std::uint64_t>(RepeatDelay);
  } else if (!Press && Code == RepeatCode) {
    // Releasing some other key does not stop the repeat.
    RepeatCode = 0;
  }
  ReportKey(Code, Press, Press && WasDown);
}

void TWaylandBackend::ReportKey(std::uint32_t Code, bool Press, bool Repeat) {
  TWindowEvents* To = TargetOf(KeyboardSurface).Events;
  // OnKey has already noted the key in KeysDown, so its state stays right even when nobody gets
  // the event.
  if (!To || !XkbState) return;
  // The key's unshifted symbol; the keypad's are digits with Num Lock on and move as the main
  // ones without it, as on Windows: the state says which, Shift left out (it would turn them
  // around).
  const xkb_keysym_t* Syms = nullptr;
  const xkb_layout_index_t Layout = Xkb().xkb_state_key_get_layout(XkbState, Code);
  // Level 0 is the symbol without modifiers, so A gives the same key with Shift or without, and
  // Shift is told apart in the shift state. A key with no layout in effect is looked up in the
  // first one.
  xkb_keysym_t Sym = Xkb().xkb_keymap_key_get_syms_by_level(
                         Keymap, Code, Layout == XKB_LAYOUT_INVALID ? 0 : Layout, 0, &Syms) > 0
                         ? Syms[0]
                         : XKB_KEY_NoSymbol;
  // The keypad's 7 gives KP_7 with Num Lock on and KP_Home with it off, whether or not Shift is
  // held.
  if (IsKeypadSym(Sym)) Sym = Xkb().xkb_state_key_get_one_sym(UnshiftedState, Code);
  const TKeyCode Key = KeyCodeOfSym(Sym);
  if (!Key) return;
  // OnModifiers has not yet run for this key, so Shift() alone would miss a modifier that the key
  // itself has just changed.
  const TShiftState After = ShiftAfterKeyCode(Shift(), Key, Press);
  if (Press)
    To->KeyDown(Key, After, Repeat);
  else
    To->KeyUp(Key, After);
}

void TWaylandBackend::RepeatKeys() {
  if (!RepeatCode || RepeatRate <= 0) return;
  const std::uint64_t Now = NowMs();
  if (Now < NextRepeat) return;
  // 25 a second gives 40 ms. A rate above 1000 would divide to 0 and is held at 1 ms.
  const std::uint64_t Interval = std::max<std::uint64_t>(1, 1000 / RepeatRate);
  // One repeat however long the wait was: a loop that fell behind does not flood the core.
  NextRepeat = Now + Interval;
  ReportKey(RepeatCode, true, true);
}

int TWaylandBackend::RepeatTimeout(int TimeoutMs) {
  if (!RepeatCode || RepeatRate <= 0) return TimeoutMs;
  const std::uint64_t Now = NowMs();
  // 0 when the repeat is already due, so that the wait returns at once.
  const int Wait = NextRepeat > Now ? static_cast<int>(NextRepeat - Now) : 0;
  // A negative timeout waits without limit, so the repeat alone bounds it. With a repeat due in 30
  // ms, -1 gives 30, 100 gives 30 and 10 stays 10.
  return TimeoutMs < 0 ? Wait : std::min(TimeoutMs, Wait);
}

}  // namespace vcl
