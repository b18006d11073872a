// The core's message box, where the platform has none of its own: its layout and pixels, its
// keys, mouse and accessible tree, and the launcher's boxes shown through it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "backends/headless/HeadlessBackend.h"
#include "vcl/Dialogs.h"

using namespace vcl;

namespace {

constexpr TColor Face = RGB(240, 240, 240);
constexpr TColor ButtonFace = RGB(225, 225, 225);
constexpr TColor ButtonFaceDown = RGB(204, 228, 247);
constexpr TColor ButtonEdge = RGB(173, 173, 173);
constexpr TColor DefaultEdge = RGB(0, 120, 215);

// "Hello" in the built-in font at scale 1, over OK and Cancel: 12 px margins around a line 8 px
// high, buttons of 75 x 23 eight apart at the right of the bar below.
constexpr TRect OkButton{12, 44, 87, 67};
constexpr TRect CancelButton{95, 44, 170, 67};

struct TBox {
  THeadlessBackend Backend;
  std::unique_ptr<TTextFont> Font = MakeBitmapFont({});
  TMessageForm Form;
  explicit TBox(bool WithCancel = true, std::string Text = "Hello")
      : Form(Backend, *Font, {}, std::move(Text), "Warning", WithCancel) {}
  // Shows the box with these events waiting for it; its answer.
  template <class TPost>
  int Run(TPost Post) {
    Post(Backend);
    return Form.ShowModal({0, 0, 641, 481});
  }
};

TEST(MessageForm, LaysOutTheTextAboveItsButtonsAndDrawsTheDefaultWithItsCue) {
  TBox Box;
  const TFramebuffer& F = Box.Form.Frame();
  ASSERT_EQ(F.Width, 182);
  ASSERT_EQ(F.Height, 79);
  EXPECT_EQ(F.Pixel(0, 0), clWhite);
  EXPECT_EQ(F.Pixel(0, 31), clWhite);
  EXPECT_EQ(F.Pixel(0, 32), Face) << "the bar starts below the text area";
  EXPECT_EQ(F.Pixel(12, 12), clBlack) << "H's stem at the text's corner";

  EXPECT_EQ(Box.Form.Child(0).Bounds, OkButton);
  EXPECT_EQ(Box.Form.Child(1).Bounds, CancelButton);
  // OK, the default: a blue edge two pixels wide, then a dotted ring three in.
  EXPECT_EQ(F.Pixel(12, 44), DefaultEdge);
  EXPECT_EQ(F.Pixel(13, 45), DefaultEdge);
  EXPECT_EQ(F.Pixel(14, 46), ButtonFace);
  EXPECT_EQ(F.Pixel(15, 47), clBlack);
  EXPECT_EQ(F.Pixel(16, 47), ButtonFace);
  EXPECT_EQ(F.Pixel(17, 47), clBlack);
  // Cancel: a grey edge of one pixel, no cue.
  EXPECT_EQ(F.Pixel(95, 44), ButtonEdge);
  EXPECT_EQ(F.Pixel(96, 45), ButtonFace);
  EXPECT_EQ(F.Pixel(98, 47), ButtonFace);
  int Ink = 0;  // the label, centred
  for (int Y = 44; Y < 67; ++Y)
    for (int X = 100; X < 165; ++X) Ink += F.Pixel(X, Y) == clBlack;
  EXPECT_GT(Ink, 20);

  // Long lines wrap at the words; explicit breaks stay.
  TBox Long(false, std::string(120, 'x') + " yy\nzz");
  EXPECT_EQ(Long.Form.Frame().Height, 79 + 2 * 8);
}

TEST(MessageForm, KeysMoveTheFocusAndAnswer) {
  struct TCase {
    std::vector<TKeyCode> Keys;
    bool Shift;
    bool WithCancel;
    int Answer;
  };
  const TCase Cases[] = {
      {{VK_RETURN}, false, true, IDOK},
      {{VK_SPACE}, false, true, IDOK},
      {{VK_ESCAPE}, false, true, IDCANCEL},
      {{VK_TAB, VK_RETURN}, false, true, IDCANCEL},
      {{VK_TAB, VK_TAB, VK_RETURN}, false, true, IDOK},  // round again
      {{VK_TAB, VK_RETURN}, true, true, IDCANCEL},       // Shift+Tab, backwards
      {{VK_RIGHT, VK_SPACE}, false, true, IDCANCEL},
      {{VK_DOWN, VK_LEFT, VK_RETURN}, false, true, IDOK},
      {{VK_UP, VK_RETURN}, false, true, IDCANCEL},
      {{VK_F1, VK_A, VK_RETURN}, false, true, IDOK},  // others do nothing
      {{VK_ESCAPE}, false, false, IDOK},              // a box of OK alone
  };
  for (const TCase& C : Cases) {
    TBox Box(C.WithCancel);
    const int Answer = Box.Run([&](THeadlessBackend& B) {
      TShiftState Shift;
      if (C.Shift) Shift << ssShift;
      for (TKeyCode Key : C.Keys) B.PostKeyDown(Key, Shift);
    });
    EXPECT_EQ(Answer, C.Answer) << C.Keys.size() << " keys, first " << C.Keys[0];
    EXPECT_FALSE(Box.Backend.DialogOpen);
  }

  // Tab moves the cue, and the screen shows it at once.
  TBox Box;
  Box.Run([](THeadlessBackend& B) {
    B.PostKeyDown(VK_TAB);
    B.PostClose();  // the title bar's close button: Cancel
  });
  EXPECT_EQ(Box.Form.Answer(), IDCANCEL);
  EXPECT_EQ(Box.Form.FocusedButton(), 1);
  EXPECT_EQ(Box.Backend.DialogScreen.Pixel(98, 47), clBlack);
  EXPECT_EQ(Box.Backend.DialogScreen.Pixel(15, 47), ButtonFace);
  EXPECT_EQ(Box.Backend.DialogScreen.Pixel(12, 44), ButtonEdge);
}

TEST(MessageForm, AClickAnswersOnlyWhereItsPressBegan) {
  const TPoint Ok{50, 55}, Cancel{130, 55}, Text{50, 10};
  TBox Box;
  // With no answer the loop waits for an event that never comes, which the headless backend
  // refuses: the box is still open, its Cancel held down.
  EXPECT_THROW(Box.Run([&](THeadlessBackend& B) {
    B.PostButtonDown(mbLeft, Ok);
    B.PostButtonUp(mbLeft, Cancel);  // slid off: nothing
    B.PostButtonDown(mbLeft, Text);
    B.PostButtonUp(mbLeft, Ok);  // began on no button: nothing
    B.PostButtonDown(mbRight, Cancel);
    B.PostButtonUp(mbRight, Cancel);  // not the left button: nothing
    B.PostButtonDown(mbLeft, Cancel);
  }),
               Exception);
  EXPECT_EQ(Box.Form.Answer(), 0);
  EXPECT_TRUE(Box.Form.States(1).Pressed);
  EXPECT_EQ(Box.Backend.DialogScreen.Pixel(120, 50), ButtonFaceDown);

  TBox Clicked;
  EXPECT_EQ(Clicked.Run([&](THeadlessBackend& B) {
    B.PostButtonDown(mbLeft, Cancel);
    B.PostButtonUp(mbLeft, Cancel);
  }),
            IDCANCEL);
  EXPECT_FALSE(Clicked.Form.States(1).Pressed);
  EXPECT_EQ(Clicked.Backend.DialogScreen.Pixel(120, 50), ButtonFace);
}

// A held button shows itself pressed only while the pointer is on it, as its release answers
// only there.
TEST(MessageForm, AHeldButtonLooksUpWhileThePointerIsOffIt) {
  const TPoint Ok{50, 55}, Cancel{130, 55};
  const TShiftState Held = TShiftState() << ssLeft;
  TBox Box;
  EXPECT_THROW(Box.Run([&](THeadlessBackend& B) {
    B.PostButtonDown(mbLeft, Ok);
    B.PostPointerMove(Cancel, Held);
  }),
               Exception);
  EXPECT_EQ(Box.Backend.DialogScreen.Pixel(40, 50), ButtonFace) << "slid off OK";
  EXPECT_EQ(Box.Form.Frame().Pixel(100, 47), ButtonFace) << "Cancel was not pressed";
  EXPECT_TRUE(Box.Form.States(0).Pressed) << "OK is still held";

  TBox Back;
  EXPECT_EQ(Back.Run([&](THeadlessBackend& B) {
    B.PostButtonDown(mbLeft, Ok);
    B.PostPointerMove(Cancel, Held);
    B.PostPointerMove(Ok, Held);
    B.PostButtonUp(mbLeft, Ok);
  }),
            IDOK);
}

TEST(MessageForm, ItsTreeNamesTheBoxAndItsButtonsAndTheirActionsAnswer) {
  TBox Box;
  EXPECT_EQ(Box.Form.Name(), "Warning");
  ASSERT_EQ(Box.Form.ChildCount(), 2);
  const TAccessibleItem Ok = Box.Form.Child(0);
  EXPECT_EQ(Ok.Name, "OK");
  EXPECT_EQ(Ok.Role, arPushButton);
  EXPECT_TRUE(Ok.States.Focusable && Ok.States.Focused);
  EXPECT_EQ(Box.Form.Child(1).Name, "Cancel");
  EXPECT_FALSE(Box.Form.States(1).Focused);
  Box.Form.DoDefaultAction(1);
  EXPECT_EQ(Box.Form.Answer(), IDCANCEL);

  // The backend is handed the tree and the text with the dialog.
  TBox Shown;
  Shown.Run([&](THeadlessBackend& B) { B.PostKeyDown(VK_RETURN); });
  EXPECT_EQ(Shown.Backend.DialogsOpened, 1);
  EXPECT_EQ(Shown.Backend.DialogTitle, "Warning");
  EXPECT_EQ(Shown.Backend.DialogText, "Hello");
}

// The launcher's boxes where the platform has none: the Warning box over the window, answered by
// its keys, and the error box, said on standard error as well.
class CoreBoxesTest : public testing_support::LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    Backend.CoreBoxes = true;
  }
};

TEST_F(CoreBoxesTest, TheWarningBoxOpensOverTheWindowAndItsAnswerCounts) {
  for (const int Answer : {IDCANCEL, IDOK}) {
    SetUp();
    Backend.CoreBoxes = true;
    // The Tab and Enter come after the press and release that open the box.
    MoveTo(Centre(Button(5)));
    Send(WM_LBUTTONDOWN, Centre(Button(5)), MK_LBUTTON);
    testing_support::PostMouse(Backend, WM_LBUTTONUP, Centre(Button(5)), 0);
    if (Answer == IDCANCEL) Backend.PostKeyDown(VK_TAB);
    Backend.PostKeyDown(VK_RETURN);
    App->ProcessMessages();
    EXPECT_TRUE(Backend.MessageBoxes.empty()) << "not the platform's box";
    ASSERT_EQ(Backend.DialogsOpened, 1);
    EXPECT_EQ(Backend.DialogTitle, "Warning");
    EXPECT_EQ(Backend.DialogText,
              "Before installing, please make sure if Active Sync software is already installed.");
    // Centred over the client area, which the window's origin puts on the screen.
    const TRect Box = Backend.DialogBox;
    EXPECT_EQ(Box.Left + Box.Width() / 2, Backend.Origin.X + 641 / 2);
    EXPECT_EQ(Box.Top + Box.Height() / 2, Backend.Origin.Y + 481 / 2);
    EXPECT_FALSE(Backend.DialogOpen);
    EXPECT_EQ(Backend.Starts.size(), Answer == IDOK ? 1u : 0u);
  }
}

TEST_F(CoreBoxesTest, AnErrorIsSaidAndShownInABoxOfOKAlone) {
  Backend.PostKeyDown(VK_ESCAPE);
  App->ShowException(std::runtime_error("Something went wrong"));
  EXPECT_EQ(Backend.Logged, std::vector<std::string>{"Something went wrong."});
  EXPECT_TRUE(Backend.Errors.empty()) << "not the platform's box";
  ASSERT_EQ(Backend.DialogsOpened, 1);
  EXPECT_EQ(Backend.DialogTitle, "Veltrix");
  EXPECT_EQ(Backend.DialogText, "Something went wrong.");
}

}  // namespace
