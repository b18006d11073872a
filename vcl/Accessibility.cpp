#include "vcl/Accessibility.h"

#include <string>
#include <utility>

namespace vcl {

namespace {

const TForm* FormOf(const TControl& Control) {
  return dynamic_cast<const TForm*>(Control.Parent());
}

bool InTree(const TControl& Control) { return Control.IsPushButton() && Control.Visible(); }

}  // namespace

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
  Item.Name = C.Caption.empty() ? C.Hint : C.Caption;  // a button without a caption goes by its hint
  Item.Description = C.Hint;
  Item.Role = arPushButton;
  Item.Bounds = C.DeviceBounds();
  Item.States = States(Index);
  return Item;
}

// As with native buttons, the first one has the keyboard's focus from the start, while its cue
// still hides.
TAccessibleStates TFormAccessible::States(int Index) const { return StatesOf(ChildControl(Index)); }

TAccessibleStates TFormAccessible::StatesOf(const TControl& C) const {
  TAccessibleStates S;
  S.Focusable = true;
  S.Focused = FForm.ActiveControl() == &C;
  S.Hot = FHot == &C;
  S.Pressed = C.Down();
  return S;
}

void TFormAccessible::DoDefaultAction(int Index) {
  if (Index >= 0 && Index < ChildCount()) FPendingAction = Index;
}

// The child is found again by its index: the tree may have changed since the request.
TControl* TFormAccessible::TakePendingAction() {
  const int Index = std::exchange(FPendingAction, -1);
  if (Index < 0 || Index >= ChildCount()) return nullptr;
  return const_cast<TControl*>(&ChildControl(Index));
}

void TFormAccessible::Restart(const TControl* Hot) {
  FHot = Hot;
  const auto Count = static_cast<std::size_t>(FForm.ControlCount());
  FAnnounced.resize(Count);
  FNow.resize(Count);  // room for Announce, so that it allocates nothing
  for (std::size_t I = 0; I < Count; ++I)
    FAnnounced[I] = StatesOf(*FForm.Controls(static_cast<int>(I)));
}

// Screen readers compare every child's states on the news, so the focus's move is one piece of
// news (the child that took it, or else the one that lost it); a child's other changes are news
// of their own. The states are kept by the form's order of controls, so that finding a child's
// index is only needed for news.
void TFormAccessible::Announce(TBackend& Backend, const TControl* Hot) {
  FHot = Hot;
  const auto Count = static_cast<std::size_t>(FForm.ControlCount());
  if (FAnnounced.size() != Count) return Restart(Hot);
  int Took = -1;
  for (std::size_t I = 0; I < Count; ++I) {
    const TControl& C = *FForm.Controls(static_cast<int>(I));
    FNow[I] = StatesOf(C);
    if (FNow[I].Focused && !FAnnounced[I].Focused) Took = AccessibleIndex(C);
  }
  if (Took >= 0) Backend.AccessibleChanged(Took, acFocus);
  for (std::size_t I = 0; I < Count; ++I) {
    TAccessibleStates FocusAside = FAnnounced[I];
    if (Took >= 0) FocusAside.Focused = FNow[I].Focused;
    FAnnounced[I] = FNow[I];
    if (FNow[I] == FocusAside) continue;
    const int Index = AccessibleIndex(*FForm.Controls(static_cast<int>(I)));
    if (Index >= 0) Backend.AccessibleChanged(Index, acState);
  }
}

int AccessibleIndex(const TControl& Control) {
  const TForm* Form = FormOf(Control);
  if (!Form || !InTree(Control)) return -1;
  int Index = 0;
  for (int I = 0; I < Form->ControlCount(); ++I) {
    const TControl& Other = *Form->Controls(I);
    if (&Other != &Control && InTree(Other) && Form->TabsBefore(Other, Control)) ++Index;
  }
  return Index;
}

}  // namespace vcl
