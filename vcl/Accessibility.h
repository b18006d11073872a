// The accessible tree of a form, as screen readers see it: its visible push buttons in focus
// order, each with a name (its Caption), a description (its Hint), its bounds, its states and
// its default action. Backends map it to the platform's accessibility interface. Finding a child
// or its index allocates nothing, so that the news of a change costs the pointer's path nothing.
#pragma once

#include <vector>

#include "vcl/Forms.h"
#include "vcl/backend/Backend.h"

namespace vcl {

class TFormAccessible final : public TAccessibleTree {
 public:
  explicit TFormAccessible(const TForm& Form) : FForm(Form) {}

  std::string Name() const override { return FForm.Caption; }
  int ChildCount() const override;
  TAccessibleItem Child(int Index) const override;
  TAccessibleStates States(int Index) const override;
  // Remembers the press; the application runs it from its own loop (TakePendingAction).
  void DoDefaultAction(int Index) override;
  // The control whose press was asked for since the last time, or nullptr.
  TControl* TakePendingAction();

  // Takes the states as they are now as told (when the window opens).
  void Restart(const TControl* Hot);
  // Takes Hot as the control under the pointer and tells Backend what changed since the last
  // time: the child that took the focus, then each child whose other states changed.
  void Announce(TBackend& Backend, const TControl* Hot);

 private:
  // The child of that index; raises for one out of range.
  const TControl& ChildControl(int Index) const;
  TAccessibleStates StatesOf(const TControl& Child) const;

  const TForm& FForm;
  const TControl* FHot = nullptr;
  int FPendingAction = -1;
  // By the form's order of controls: as last announced, and as they are while announcing.
  std::vector<TAccessibleStates> FAnnounced;
  std::vector<TAccessibleStates> FNow;
};

// The index of Control among the accessible children of its form, or -1.
int AccessibleIndex(const TControl& Control);

}  // namespace vcl
