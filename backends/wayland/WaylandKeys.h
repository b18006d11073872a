// Keys in the core's terms: xkbcommon's symbols as key codes.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include "vcl/Input.h"

namespace vcl {

// The key code of a key's symbol, or 0 for a key the core has none for.
TKeyCode KeyCodeOfSym(xkb_keysym_t Sym);

// The keypad's keys, whose symbol depends on Num Lock.
bool IsKeypadSym(xkb_keysym_t Sym);

// Wayland reports the modifiers held before a key event; the core wants them as it leaves them.
TShiftState ShiftAfterKeyCode(TShiftState Shift, TKeyCode Key, bool Press);

}  // namespace vcl
