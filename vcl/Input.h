// The mouse buttons, the shift state and the key codes, as controls see them and backends report
// them.
#pragma once

#include <cstdint>

namespace vcl {

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

enum TShiftFlag : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle };

class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState& operator<<(TShiftFlag Flag) {
    FBits |= 1u << Flag;
    return *this;
  }
  constexpr TShiftState& operator>>(TShiftFlag Flag) {
    FBits &= ~(1u << Flag);
    return *this;
  }
  constexpr bool Contains(TShiftFlag Flag) const { return FBits & (1u << Flag); }
  constexpr bool Empty() const { return FBits == 0; }
  bool operator==(const TShiftState&) const = default;

 private:
  std::uint8_t FBits = 0;
};

// A key, whatever the keyboard layout and the platform, numbered as the Windows API numbers its
// virtual keys: digits and letters are their upper-case characters.
enum TKeyCode : std::uint16_t {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,  // Alt
  VK_PAUSE = 0x13,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,  // Page Up
  VK_NEXT = 0x22,   // Page Down
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_0 = 0x30,   // to VK_9 = 0x39
  VK_A = 0x41,   // to VK_Z = 0x5A
  VK_F1 = 0x70,  // to VK_F12 = 0x7B
  VK_F4 = 0x73,
  VK_F12 = 0x7B,
};

}  // namespace vcl
