// The launcher window as screen readers see it: its buttons' names, descriptions, places and
// states, the news of their changes, and their default action.
#include "vcl/Accessibility.h"

#include "TestSupport.h"

using namespace vcl;
using testing_support::LauncherTest;

namespace {

struct TExpectedChild {
  const char* Control;
  const char* Name;
  const char* Description;
};
// In Tab order, top to bottom.
const TExpectedChild kChildren[] = {
    {"BmpBtn1", "Install Tovarin Navigator", "Install Tovarin Navigator"},
    {"BmpBtn5", "Install Tovarin Navigator CE", "Install Tovarin Navigator CE"},
    {"BmpBtn2", "Install GPS USB Driver", "Install driver"},
    {"BmpBtn3", "Browse the CD", "Browse the CD"},
    {"BmpBtn4", "Exit", "Quit this application"},
};

TAccessibleStates States(bool Hot, bool Pressed, bool Focused = false) {
  TAccessibleStates S;
  S.Focusable = true;
  S.Focused = Focused;
  S.Hot = Hot;
  S.Pressed = Pressed;
  return S;
}

}  // namespace

TEST_F(LauncherTest, TreeHoldsTheFiveButtonsWithTheirLetteringInTabOrder) {
  ASSERT_NE(Backend.Accessible, nullptr);
  const TAccessibleTree& Tree = *Backend.Accessible;
  EXPECT_EQ(Tree.Name(), "Veltrix");
  ASSERT_EQ(Tree.ChildCount(), 5);
  for (int I = 0; I < 5; ++I) {
    const TControl& Control = *static_cast<TControl*>(Form1->FindComponent(kChildren[I].Control));
    const TAccessibleItem Item = Tree.Child(I);
    EXPECT_EQ(Item.Name, kChildren[I].Name) << I;
    EXPECT_EQ(Item.Description, kChildren[I].Description) << I;
    EXPECT_EQ(Item.Role, arPushButton) << I;
    EXPECT_EQ(Item.Bounds, Control.BoundsRect()) << I;
    // The top button has the keyboard's focus from the start, as a native button does.
    EXPECT_EQ(Item.States, States(false, false, I == 0)) << I;
    EXPECT_EQ(AccessibleIndex(Control), I);
  }
  EXPECT_EQ(AccessibleIndex(*Form1->Image1), -1);

  // A hidden button is not read out.
  Button(5).SetVisible(false);
  ASSERT_EQ(Tree.ChildCount(), 4);
  EXPECT_EQ(Tree.Child(1).Name, "Install GPS USB Driver");
  EXPECT_EQ(AccessibleIndex(Button(5)), -1);

  Form1->Close();
  EXPECT_EQ(Backend.Accessible, nullptr);
}

TEST_F(LauncherTest, TheTreeFollowsTheTabOrder) {
  Button(4).TabOrder = 0;  // Exit first, then the rest in screen order
  EXPECT_EQ(AccessibleIndex(Button(4)), 0);
  EXPECT_EQ(AccessibleIndex(Button(1)), 1);
  EXPECT_EQ(Backend.Accessible->Child(0).Name, "Exit");
}

TEST_F(LauncherTest, TheKeyboardsFocusAndPressAreAnnounced) {
  Backend.RecordAccessibleChanges = true;
  Backend.PostKeyDown(VK_TAB);
  Backend.PostKeyUp(VK_TAB);
  App->ProcessMessages();
  ASSERT_FALSE(Backend.AccessibleChanges.empty());
  EXPECT_EQ(Backend.AccessibleChanges.back().Child, 1);
  EXPECT_EQ(Backend.AccessibleChanges.back().Change, acFocus);
  EXPECT_FALSE(Backend.Accessible->States(0).Focused);
  EXPECT_TRUE(Backend.Accessible->States(1).Focused);

  // Enter on the CE installer's button holds it down until its release, which asks first.
  Backend.MessageBoxAnswers = {IDCANCEL};
  Backend.AccessibleChanges.clear();
  Backend.PostKeyDown(VK_RETURN);
  App->ProcessMessages();
  EXPECT_TRUE(Backend.Accessible->States(1).Pressed);
  Backend.PostKeyUp(VK_RETURN);
  App->ProcessMessages();
  EXPECT_FALSE(Backend.Accessible->States(1).Pressed);
  std::vector<bool> PressedNews;
  for (const auto& News : Backend.AccessibleChanges)
    if (News.Child == 1 && News.Change == acState) PressedNews.push_back(News.States.Pressed);
  EXPECT_EQ(PressedNews, (std::vector<bool>{true, false}));
  EXPECT_EQ(Backend.MessageBoxes.size(), 1u);
}

TEST_F(LauncherTest, HotAndPressedFollowThePointerAndAreAnnounced) {
  const TPoint Driver = Centre(Button(2));
  struct TStep {
    const char* What;
    unsigned Msg;
    TPoint At;
    WPARAM Keys;
    TAccessibleStates After;
  };
  const TStep Steps[] = {
      {"onto the button", WM_MOUSEMOVE, Driver, 0, States(true, false)},
      // A press brings the keyboard's focus along.
      {"press", WM_LBUTTONDOWN, Driver, MK_LBUTTON, States(true, true, true)},
      {"release", WM_LBUTTONUP, Driver, 0, States(true, false, true)},
      {"press again", WM_LBUTTONDOWN, Driver, MK_LBUTTON, States(true, true, true)},
      {"away with it held", WM_MOUSEMOVE, {400, 100}, MK_LBUTTON, States(false, false, true)},
  };
  Backend.RecordAccessibleChanges = true;
  for (const TStep& Step : Steps) {
    Backend.AccessibleChanges.clear();
    Send(Step.Msg, Step.At, Step.Keys);
    EXPECT_EQ(Backend.Accessible->Child(2).States, Step.After) << Step.What;
    ASSERT_FALSE(Backend.AccessibleChanges.empty()) << Step.What;
    const auto& News = Backend.AccessibleChanges.back();
    EXPECT_EQ(News.Child, 2) << Step.What;
    EXPECT_EQ(News.Change, acState) << Step.What;
    EXPECT_EQ(News.States, Step.After) << Step.What;
  }
}

TEST_F(LauncherTest, DefaultActionRunsTheButtonSoonAfterTheRequest) {
  struct TCase {
    int Child;
    const char* Program;  // started, or nullptr
    bool Asks;            // the Warning box
    bool Closes;
  };
  const TCase Cases[] = {
      {0, "/disc/Tovarin Navigator/Tovarin-Nav.exe", false, false},
      {1, "/disc/Tovarin Navigator CE/INSTALL.exe", true, false},
      {2, "/disc/USB Driver/installDriver.exe", false, false},
      {3, "explorer.exe", false, false},
      {4, nullptr, false, true},
      {5, nullptr, false, false},  // no such child
      {-1, nullptr, false, false},
  };
  for (const TCase& C : Cases) {
    SetUp();
    Backend.MessageBoxAnswers = {IDOK};
    Backend.RecordAccessibleChanges = true;
    Backend.Accessible->DoDefaultAction(C.Child);
    EXPECT_TRUE(Backend.Starts.empty()) << "ran inside the request, child " << C.Child;
    App->ProcessMessages();
    ASSERT_EQ(Backend.Starts.size(), C.Program ? 1u : 0u) << C.Child;
    if (C.Program) {
      EXPECT_EQ(Backend.Starts[0].Program, C.Program);
    }
    EXPECT_EQ(Backend.MessageBoxes.size(), C.Asks ? 1u : 0u) << C.Child;
    EXPECT_EQ(Backend.WindowOpen, !C.Closes) << C.Child;
    if (C.Child < 0 || C.Child > 4 || C.Closes) continue;
    // The press was announced, and what a sighted user sees afterwards is as before: the
    // pointer is elsewhere, so the button shows its normal picture.
    const TControl& Pressed =
        *static_cast<TControl*>(Form1->FindComponent(kChildren[C.Child].Control));
    std::vector<bool> PressedNews;
    for (const auto& News : Backend.AccessibleChanges)
      if (News.Child == C.Child && News.Change == acState)
        PressedNews.push_back(News.States.Pressed);
    EXPECT_EQ(PressedNews, (std::vector<bool>{true, false})) << C.Child;
    EXPECT_EQ(ScreenMismatches(std::string(kChildren[C.Child].Control) + "-normal.bmp", Pressed), 0)
        << C.Child;
  }
}
