// Message records and numbers, as the Windows API numbers them.
#pragma once

#include <cstdint>

#include "vcl/Input.h"

namespace vcl {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr unsigned WM_KILLFOCUS = 0x0008;  // the window lost the keyboard's focus
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_SYSKEYDOWN = 0x0104;  // a key pressed with Alt held
constexpr unsigned WM_SYSKEYUP = 0x0105;
constexpr unsigned WM_UPDATEUISTATE = 0x0128;  // the focus cue shows or hides
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_RBUTTONDBLCLK = 0x0206;
constexpr unsigned WM_MBUTTONDOWN = 0x0207;
constexpr unsigned WM_MBUTTONUP = 0x0208;
constexpr unsigned WM_MBUTTONDBLCLK = 0x0209;
constexpr unsigned WM_CAPTURECHANGED = 0x0215;  // the left button's press went to another window
constexpr unsigned CM_MOUSEENTER = 0xB013;
constexpr unsigned CM_MOUSELEAVE = 0xB014;
constexpr unsigned CM_ENTER = 0xB02B;  // the control got the keyboard focus
constexpr unsigned CM_EXIT = 0xB02C;   // the control lost it
// Sent to a form's controls one at a time while the application is idle, once the window's first
// frame is on the screen: a control makes one thing it has yet to draw ready at the form's scale,
// so that its first drawing costs what a later one does, keeping no more than WParam bytes, and
// answers the bytes it kept; it answers 0 when it made nothing.
constexpr unsigned CM_PREPARE = 0xB100;

// Key state flags carried in a mouse message's WParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// The buttons and modifiers of a mouse message's key state flags, and back. Alt has no flag.
constexpr TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState Shift;
  if (Keys & MK_LBUTTON) Shift << ssLeft;
  if (Keys & MK_RBUTTON) Shift << ssRight;
  if (Keys & MK_MBUTTON) Shift << ssMiddle;
  if (Keys & MK_SHIFT) Shift << ssShift;
  if (Keys & MK_CONTROL) Shift << ssCtrl;
  return Shift;
}
constexpr WPARAM ShiftStateToKeys(TShiftState Shift) {
  return (Shift.Contains(ssLeft) ? MK_LBUTTON : 0) | (Shift.Contains(ssRight) ? MK_RBUTTON : 0) |
         (Shift.Contains(ssMiddle) ? MK_MBUTTON : 0) | (Shift.Contains(ssShift) ? MK_SHIFT : 0) |
         (Shift.Contains(ssCtrl) ? MK_CONTROL : 0);
}

struct TMessage {
  unsigned Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// A mouse message: coordinates are signed 16-bit halves of LParam, so a point left of or above
// the client area stays negative.
struct TWMMouse {
  unsigned Msg = 0;
  WPARAM Keys = 0;
  std::int16_t XPos = 0;
  std::int16_t YPos = 0;
  LRESULT Result = 0;

  static TWMMouse From(const TMessage& M) {
    return {M.Msg, M.WParam, static_cast<std::int16_t>(M.LParam & 0xFFFF),
            static_cast<std::int16_t>((M.LParam >> 16) & 0xFFFF), M.Result};
  }
};

constexpr LPARAM MakeMouseLParam(int X, int Y) {
  return static_cast<LPARAM>(static_cast<std::uint16_t>(X) |
                             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(Y)) << 16));
}

constexpr TMessage MouseMessage(unsigned Msg, int X, int Y, WPARAM Keys = 0) {
  return {Msg, Keys, MakeMouseLParam(X, Y), 0};
}

// A key message's LParam: a repeat count of one, bit 29 when Alt is down, bit 30 when the key
// was down before (always so on release), bit 31 on release. Its WParam is the key code.
constexpr std::uint32_t MakeKeyData(bool Alt, bool WasDown, bool Released) {
  return 1u | (Alt ? 1u << 29 : 0u) | (WasDown ? 1u << 30 : 0u) | (Released ? 1u << 31 : 0u);
}
// Whether a key press is the keyboard's auto-repeat of a key held down.
constexpr bool IsKeyRepeat(const TMessage& M) { return (M.LParam & (1 << 30)) != 0; }

}  // namespace vcl
