#include "vcl/Accessibility.h"

#include <string>
#include <utility>

#include "vcl/Application.h"

namespace vcl {

namespace {

const TForm* FormOf(const TControl& Control) {
  return dynamic_cast<const TForm*>(Control.Parent());
}

bool InTree(const TControl& Control) { return Control.IsPushButton() && Control.Visible(); }

}  // namespace

bool FocusesBefore(const TControl& A, const TControl& B) { return FormOf(A)->TabsBefore(A, B); }

TControl* FocusedControl(const TForm& Form) { return Form.ActiveControl(); }

// The button's own key press announces its pressed look and its release.
void PressAsKey(TControl& Control) { Control.Click(); }

int TFormAccessible::ChildCount() const {
  int Count = 0;
  for (int I = 0; I < FForm.ControlCount(); ++I) Count += InTree(*FForm.Controls(I));
  return Count;
}

const TControl& TFormAccessible::ChildControl(int Index) const {
  for (int I = 0; I < FForm.ControlCount(); ++I)
    if (AccessibleIndex(*FForm.Controls(I)) == Index && Index >= 0) return *FForm.Controls(I);
  throw EInvalidOperation("no accessible child " + std::to_string(Index));
}

TAccessibleItem TFormAccessible::Child(int Index) const {
  const TControl& C = ChildControl(Index);
  TAccessibleItem Item;
  Item.Name = C.Caption;
  Item.Description = C.Hint;
  Item.Role = arPushButton;
  Item.Bounds = C.DeviceBounds();
  Item.States = States(Index);
  return Item;
}

TAccessibleStates TFormAccessible::States(int Index) const {
  const TControl& C = ChildControl(Index);
  const TApplication* App = FForm.Application();
  TAccessibleStates S;
  S.Focusable = true;
  S.Focused = FocusedControl(FForm) == &C;
  S.Hot = App && App->MouseControl() == &C;
  S.Pressed = C.Down();
  return S;
}

void TFormAccessible::DoDefaultAction(int Index) {
  if (Index >= 0 && Index < ChildCount()) FPendingAction = Index;
}

// The child is found again by its index: the tree may have changed since the request.
void TFormAccessible::RunPendingAction() {
  const int Index = std::exchange(FPendingAction, -1);
  if (Index >= 0 && Index < ChildCount()) PressAsKey(const_cast<TControl&>(ChildControl(Index)));
}

int AccessibleIndex(const TControl& Control) {
  const TForm* Form = FormOf(Control);
  if (!Form || !InTree(Control)) return -1;
  int Index = 0;
  for (int I = 0; I < Form->ControlCount(); ++I) {
    const TControl& Other = *Form->Controls(I);
    if (&Other != &Control && InTree(Other) && FocusesBefore(Other, Control)) ++Index;
  }
  return Index;
}

void NotifyAccessible(const TControl& Control, TAccessibleChange Change) {
  const TForm* Form = FormOf(Control);
  if (!Form || !Form->Showing() || !Form->Application()) return;
  const int Index = AccessibleIndex(Control);
  if (Index >= 0) Form->Application()->Backend().AccessibleChanged(Index, Change);
}

}  // namespace vcl
