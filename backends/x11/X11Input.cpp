// X input in the core's terms.
#include "backends/x11/X11Input.h"

#include <X11/keysym.h>

namespace vcl {

namespace {

constexpr TXButton kXButtons[] = {{Button1, mbLeft, Button1Mask},
                                  {Button2, mbMiddle, Button2Mask},
                                  {Button3, mbRight, Button3Mask}};

}  // namespace

TShiftState ShiftOf(unsigned State) {
  TShiftState Shift;
  if (State & ShiftMask) Shift << ssShift;
  if (State & ControlMask) Shift << ssCtrl;
  if (State & Mod1Mask) Shift << ssAlt;
  if (State & Button1Mask) Shift << ssLeft;
  if (State & Button2Mask) Shift << ssMiddle;
  if (State & Button3Mask) Shift << ssRight;
  return Shift;
}

const TXButton* XButtonOf(unsigned Number) {
  for (const TXButton& B : kXButtons)
    if (B.Number == Number) return &B;
  return nullptr;
}

TKeyCode KeyCodeOf(KeySym Sym) {
  if (Sym >= XK_a && Sym <= XK_z) return TKeyCode(VK_A + (Sym - XK_a));
  if (Sym >= XK_0 && Sym <= XK_9) return TKeyCode(VK_0 + (Sym - XK_0));
  if (Sym >= XK_F1 && Sym <= XK_F12) return TKeyCode(VK_F1 + (Sym - XK_F1));
  switch (Sym) {
    case XK_BackSpace:
      return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return VK_TAB;
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R:
      return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
      return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
      return VK_MENU;
    case XK_Pause:
      return VK_PAUSE;
    case XK_Escape:
      return VK_ESCAPE;
    case XK_space:
      return VK_SPACE;
    case XK_Prior:
    case XK_KP_Prior:
      return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next:
      return VK_NEXT;
    case XK_End:
    case XK_KP_End:
      return VK_END;
    case XK_Home:
    case XK_KP_Home:
      return VK_HOME;
    case XK_Left:
    case XK_KP_Left:
      return VK_LEFT;
    case XK_Up:
    case XK_KP_Up:
      return VK_UP;
    case XK_Right:
    case XK_KP_Right:
      return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down:
      return VK_DOWN;
    case XK_Insert:
    case XK_KP_Insert:
      return VK_INSERT;
    case XK_Delete:
    case XK_KP_Delete:
      return VK_DELETE;
    default:
      return TKeyCode(0);
  }
}

TShiftState ShiftAfterKey(TShiftState Shift, TKeyCode Key, bool Press) {
  const TShiftFlag Flag = Key == VK_SHIFT ? ssShift : Key == VK_CONTROL ? ssCtrl : ssAlt;
  if (Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU) return Shift;
  return Press ? Shift << Flag : Shift >> Flag;
}

bool IsOwnFocusChange(const XFocusChangeEvent& Event) {
  return Event.mode != NotifyGrab && Event.mode != NotifyUngrab && Event.detail != NotifyPointer &&
         Event.detail != NotifyInferior;
}

}  // namespace vcl
