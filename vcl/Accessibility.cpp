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
  Item.Name = C.Caption;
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
  FAnnounced.resize(static_cast<std::size_t>(ChildCount()));
  FNow.resize(FAnnounced.size());  // room for Announce, so that it allocates nothing
  for (std::size_t I = 0; I < FAnnounced.size(); ++I) FAnnounced[I] = States(static_cast<int>(I));
}

// Screen readers compare every child's states on the news, so the focus's move is one piece of
// news (the child that took it, or else the one that lost it); a child's other changes are news
// of their own.
void TFormAccessible::Announce(TBackend& Backend, const TControl* Hot) {
  FHot = Hot;
  const int Count = ChildCount();
  if (FAnnounced.size() != static_cast<std::size_t>(Count)) return Restart(Hot);
  for (int I = 0; I < FForm.ControlCount(); ++I) {
    const TControl& C = *FForm.Controls(I);
    const int Index = AccessibleIndex(C);
    if (Index >= 0) FNow[static_cast<std::size_t>(Index)] = StatesOf(C);
  }
  int Took = -1;
  for (int I = 0; I < Count; ++I)
    if (!FAnnounced[static_cast<std::size_t>(I)].Focused &&
        FNow[static_cast<std::size_t>(I)].Focused)
      Took = I;
  if (Took >= 0) Backend.AccessibleChanged(Took, acFocus);
  for (int I = 0; I < Count; ++I) {
    TAccessibleStates& Was = FAnnounced[static_cast<std::size_t>(I)];
    const TAccessibleStates Now = FNow[static_cast<std::size_t>(I)];
    TAccessibleStates FocusAside = Was;
    if (Took >= 0) FocusAside.Focused = Now.Focused;
    if (!(Now == FocusAside)) Backend.AccessibleChanged(I, acState);
    Was = Now;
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
