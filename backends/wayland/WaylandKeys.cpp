// Keys in the core's terms.
#include "backends/wayland/WaylandKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace vcl {

namespace {

// Turns xkbcommon symbols into the core's key codes and works out the modifiers a key event leaves
// behind. Letters, digits and F1 to F12 are computed from their offsets; other keys come from a
// table pairing each symbol with its code. The modifier step takes those codes, where left and
// right keys are already one.
struct TKeyOfSym {
  xkb_keysym_t Sym;
  TKeyCode Key;
};

constexpr TKeyOfSym kKeys[] = {
    {XKB_KEY_BackSpace, VK_BACK},  {XKB_KEY_Tab, VK_TAB},           {XKB_KEY_ISO_Left_Tab, VK_TAB},
    {XKB_KEY_Return, VK_RETURN},   {XKB_KEY_KP_Enter, VK_RETURN},   {XKB_KEY_Shift_L, VK_SHIFT},
    {XKB_KEY_Shift_R, VK_SHIFT},   {XKB_KEY_Control_L, VK_CONTROL}, {XKB_KEY_Control_R, VK_CONTROL},
    {XKB_KEY_Alt_L, VK_MENU},      {XKB_KEY_Alt_R, VK_MENU},        {XKB_KEY_Pause, VK_PAUSE},
    {XKB_KEY_Escape, VK_ESCAPE},   {XKB_KEY_space, VK_SPACE},       {XKB_KEY_Prior, VK_PRIOR},
    {XKB_KEY_KP_Prior, VK_PRIOR},  {XKB_KEY_Next, VK_NEXT},         {XKB_KEY_KP_Next, VK_NEXT},
    {XKB_KEY_End, VK_END},         {XKB_KEY_KP_End, VK_END},        {XKB_KEY_Home, VK_HOME},
    {XKB_KEY_KP_Home, VK_HOME},    {XKB_KEY_Left, VK_LEFT},         {XKB_KEY_KP_Left, VK_LEFT},
    {XKB_KEY_Up, VK_UP},           {XKB_KEY_KP_Up, VK_UP},          {XKB_KEY_Right, VK_RIGHT},
    {XKB_KEY_KP_Right, VK_RIGHT},  {XKB_KEY_Down, VK_DOWN},         {XKB_KEY_KP_Down, VK_DOWN},
    {XKB_KEY_Insert, VK_INSERT},   {XKB_KEY_KP_Insert, VK_INSERT},  {XKB_KEY_Delete, VK_DELETE},
    {XKB_KEY_KP_Delete, VK_DELETE}};

}  // namespace

TKeyCode KeyCodeOfSym(xkb_keysym_t Sym) {
  // Only lowercase symbols match: XKB_KEY_c, 2 past XKB_KEY_a, gives VK_A + 2, while XKB_KEY_A
  // falls through to 0.
  if (Sym >= XKB_KEY_a && Sym <= XKB_KEY_z) return TKeyCode(VK_A + (Sym - XKB_KEY_a));
  if (Sym >= XKB_KEY_0 && Sym <= XKB_KEY_9) return TKeyCode(VK_0 + (Sym - XKB_KEY_0));
  if (Sym >= XKB_KEY_F1 && Sym <= XKB_KEY_F12) return TKeyCode(VK_F1 + (Sym - XKB_KEY_F1));
  for (const TKeyOfSym& K : kKeys)
    if (K.Sym == Sym) return K.Key;
  return TKeyCode(0);
}

// Both faces of a keypad key lie in this range, such as XKB_KEY_KP_7 and XKB_KEY_KP_Home.
bool IsKeypadSym(xkb_keysym_t Sym) { return Sym >= XKB_KEY_KP_Space && Sym <= XKB_KEY_KP_Equal; }

TShiftState ShiftAfterKeyCode(TShiftState Shift, TKeyCode Key, bool Press) {
  if (Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU) return Shift;
  // ssAlt can be the fallback because the guard above leaves only VK_MENU.
  const TShiftFlag Flag = Key == VK_SHIFT ? ssShift : Key == VK_CONTROL ? ssCtrl : ssAlt;
  // Here << adds the flag to the set and >> removes it: Shift pressed with ssCtrl held gives both.
  return Press ? Shift << Flag : Shift >> Flag;
}

}  // namespace vcl
