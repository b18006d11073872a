// The accessible tree of a form, as screen readers see it: its visible push buttons in focus
// order, each with a name (its Caption), a description (its Hint), its bounds, its states and
// its default action. Backends map it to the platform's accessibility interface. Finding a child
// or its index allocates nothing, so that the news of a change costs the pointer's path nothing.
#pragma once

#include "vcl/Forms.h"
#include "vcl/backend/Backend.h"

namespace vcl {

// The keyboard's focus order, focused control and press, as the tree reports and runs them.
//
// Whether the focus visits push button A before push button B, both of the same form: the Tab
// order.
bool FocusesBefore(const TControl& A, const TControl& B);
// The control that has the keyboard's focus, or nullptr. As with native buttons, the first one
// has it from the start, while its cue still hides.
TControl* FocusedControl(const TForm& Form);
// Runs the control as a press of Enter on it does.
void PressAsKey(TControl& Control);

class TFormAccessible final : public TAccessibleTree {
 public:
  explicit TFormAccessible(TForm& Form) : FForm(Form) {}

  std::string Name() const override { return FForm.Caption; }
  int ChildCount() const override;
  TAccessibleItem Child(int Index) const override;
  TAccessibleStates States(int Index) const override;
  // Remembers the press; the application's idle step runs it (RunPendingAction).
  void DoDefaultAction(int Index) override;
  void RunPendingAction();

 private:
  // The child of that index; raises for one out of range.
  const TControl& ChildControl(int Index) const;

  TForm& FForm;
  int FPendingAction = -1;
};

// The index of Control among the accessible children of its form, or -1.
int AccessibleIndex(const TControl& Control);
// Tells the backend of Control's window that Control took the focus or that its states changed;
// nothing for a control outside the tree or a window not showing.
void NotifyAccessible(const TControl& Control, TAccessibleChange Change);

}  // namespace vcl
