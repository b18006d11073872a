// X input in the core's terms: the shift state, the mouse buttons and the key codes.
#pragma once

#include <X11/Xlib.h>

#include "vcl/Input.h"

namespace vcl {

TShiftState ShiftOf(unsigned State);

// The mouse buttons by X button number, with their state masks; the wheel's have none.
struct TXButton {
  unsigned Number;
  TMouseButton Button;
  unsigned Mask;
};
const TXButton* XButtonOf(unsigned Number);

// The key code of a key's unshifted symbol, or 0 for a key that has none.
TKeyCode KeyCodeOf(KeySym Sym);

// X reports the modifiers held before a key event; the core wants them as the event leaves them.
TShiftState ShiftAfterKey(TShiftState Shift, TKeyCode Key, bool Press);

// A change of the window's own focus, which screen readers hear of: not the pointer's, nor a
// grab's passing one.
bool IsOwnFocusChange(const XFocusChangeEvent& Event);

}  // namespace vcl
