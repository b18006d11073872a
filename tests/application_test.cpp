// The application's routing of the window's messages: enter and leave, hints, the control
// under the pointer, and what reaches the screen per event.
#include "TestSupport.h"

using namespace vcl;
using testing_support::LauncherTest;

TEST_F(LauncherTest, PointerOverAButtonShowsItsPicturesInTurn) {
  TBmpBtn& B = Button(1);
  MoveTo(Centre(B));
  EXPECT_EQ(App->MouseControl(), &B);
  EXPECT_EQ(B.State(), ssMoveOn);
  EXPECT_EQ(ScreenMismatches("BmpBtn1-moveon.bmp", B), 0);
  Send(WM_LBUTTONDOWN, Centre(B), MK_LBUTTON);
  EXPECT_EQ(ScreenMismatches("BmpBtn1-press.bmp", B), 0);
  Send(WM_LBUTTONUP, Centre(B));
  EXPECT_EQ(ScreenMismatches("BmpBtn1-moveon.bmp", B), 0);
  MoveTo({400, 100});  // onto the backdrop
  EXPECT_EQ(App->MouseControl(), Form1->Image1);
  EXPECT_EQ(B.State(), ssNormal);
  EXPECT_EQ(ScreenMismatches("BmpBtn1-normal.bmp", B), 0);
}

TEST_F(LauncherTest, PressAndReleaseWithoutAMoveFirstStillEnterTheButton) {
  TBmpBtn& B = Button(2);
  testing_support::PostMouse(Backend, WM_MOUSEMOVE, Centre(B));
  testing_support::PostMouse(Backend, WM_LBUTTONDOWN, Centre(B), MK_LBUTTON);
  App->ProcessMessages();  // both in one batch, before any idle step
  EXPECT_EQ(B.State(), ssPress);
  EXPECT_EQ(ScreenMismatches("BmpBtn2-press.bmp", B), 0);
}

// A release starts only the button the press began on: one that began on another button or on
// the backdrop leaves the button under the release in its pointer-over picture, firing nothing.
TEST_F(LauncherTest, AReleaseFiresOnlyWhereThePressBegan) {
  TBmpBtn& To = Button(2);
  for (TPoint From : {Centre(Button(4)), TPoint{400, 100}}) {
    MoveTo(From);
    Send(WM_LBUTTONDOWN, From, MK_LBUTTON);
    MoveTo(Centre(To));
    Send(WM_LBUTTONUP, Centre(To));
    EXPECT_TRUE(Backend.Starts.empty()) << From.X << "," << From.Y;
    EXPECT_EQ(ScreenMismatches("BmpBtn4-normal.bmp", Button(4)), 0);
    EXPECT_EQ(ScreenMismatches("BmpBtn2-moveon.bmp", To), 0);
  }
  // Sliding off the pressed button and back onto it still releases it.
  Send(WM_LBUTTONDOWN, Centre(To), MK_LBUTTON);
  MoveTo({400, 100});
  MoveTo(Centre(To));
  Send(WM_LBUTTONUP, Centre(To));
  ASSERT_EQ(Backend.Starts.size(), 1u);
  EXPECT_EQ(Backend.Starts[0].Program, "/disc/USB Driver/installDriver.exe");
}

TEST_F(LauncherTest, ReleaseOutsideTheWindowFiresNothing) {
  TBmpBtn& B = Button(1);
  MoveTo(Centre(B));
  Send(WM_LBUTTONDOWN, Centre(B), MK_LBUTTON);
  Send(WM_LBUTTONUP, {-30, 200});  // the grab reports it left of the window
  Send(WM_LBUTTONUP, {700, 200});
  EXPECT_TRUE(Backend.Starts.empty());
  EXPECT_EQ(B.State(), ssNormal);
  EXPECT_EQ(ScreenMismatches("BmpBtn1-normal.bmp", B), 0);
}

TEST_F(LauncherTest, RightAndMiddleButtonsDoNothing) {
  TBmpBtn& B = Button(1);
  MoveTo(Centre(B));
  for (unsigned Msg :
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP})
    Send(Msg, Centre(B));
  EXPECT_TRUE(Backend.Starts.empty());
  EXPECT_EQ(B.State(), ssMoveOn);
  EXPECT_EQ(ScreenMismatches("BmpBtn1-moveon.bmp", B), 0);
}

TEST_F(LauncherTest, LeavingTheWindowLeavesTheButton) {
  TBmpBtn& B = Button(3);
  MoveTo(Centre(B));
  Backend.PostPointerLeave();
  App->ProcessMessages();
  EXPECT_EQ(App->MouseControl(), nullptr);
  EXPECT_EQ(B.State(), ssNormal);
}

TEST_F(LauncherTest, HintShowsAfterThePauseAndHidesAfterTheHidePause) {
  TBmpBtn& B = Button(1);
  const TPoint At = Centre(B);
  MoveTo(At);
  Wait(499);
  EXPECT_FALSE(Backend.HintVisible);
  Wait(1);
  ASSERT_TRUE(Backend.HintVisible);
  EXPECT_EQ(Backend.HintText, "Install Tovarin Navigator");
  EXPECT_EQ((TPoint{Backend.HintBox.Left, Backend.HintBox.Top}),
            (TPoint{Backend.Origin.X + At.X, Backend.Origin.Y + At.Y + 20}));
  Wait(2499);
  EXPECT_TRUE(Backend.HintVisible);
  Wait(1);
  EXPECT_FALSE(Backend.HintVisible);
  Wait(5000);  // it does not come back while the pointer stays
  EXPECT_EQ(Backend.HintsShown, 1);
}

TEST_F(LauncherTest, HintFollowsTheControlUnderThePointer) {
  MoveTo(Centre(Button(1)));
  Wait(500);
  ASSERT_TRUE(Backend.HintVisible);
  MoveTo(Centre(Button(5)));  // another control: hidden at once, its own after the pause
  EXPECT_FALSE(Backend.HintVisible);
  Wait(500);
  EXPECT_EQ(Backend.HintText, "Install Tovarin Navigator CE");

  MoveTo({400, 100});  // the backdrop has no hint
  Wait(5000);
  EXPECT_FALSE(Backend.HintVisible);

  MoveTo(Centre(Button(4)));
  Wait(500);
  ASSERT_TRUE(Backend.HintVisible);
  Send(WM_LBUTTONDOWN, Centre(Button(4)), MK_LBUTTON);  // a press puts the hint away
  EXPECT_FALSE(Backend.HintVisible);
}

// A key that moves the focus puts the hint away, shown or still to come, until the pointer comes
// onto another control; one that moves nothing leaves it.
TEST_F(LauncherTest, AKeyThatMovesTheFocusPutsTheHintAway) {
  for (int Before : {500, 200}) {
    SetUp();
    MoveTo(Centre(Button(2)));
    Wait(Before);
    for (TKeyCode Key : {VK_SHIFT, VK_TAB}) {
      Backend.PostKeyDown(Key);
      Backend.PostKeyUp(Key);
      App->ProcessMessages();
      EXPECT_EQ(Backend.HintVisible, Key == VK_SHIFT && Before == 500) << Before << " " << Key;
    }
    Wait(5000);
    EXPECT_FALSE(Backend.HintVisible) << Before;
    EXPECT_EQ(Backend.HintsShown, Before == 500 ? 1 : 0) << Before;
  }
}

TEST_F(LauncherTest, TheLoopWaitsExactlyForTheHintsTimes) {
  // Run's waits advance the headless clock; the window's close ends it after the hint came
  // and went.
  MoveTo(Centre(Button(2)));
  const std::uint64_t Start = Backend.NowMs();
  try {
    App->Run();
  } catch (const Exception&) {
    // the headless backend refuses to wait forever once no timer is left
  }
  EXPECT_EQ(Backend.HintsShown, 1);
  EXPECT_FALSE(Backend.HintVisible);
  EXPECT_EQ(Backend.NowMs() - Start, 500u + 2500u);
}

TEST_F(LauncherTest, EachEventDrawsOnePictureAndPresentsOnlyItsRectangle) {
  TBmpBtn& B = Button(5);
  const TRect Bounds = B.BoundsRect();
  struct TStep {
    const char* Name;
    unsigned Msg;
    TPoint At;
  };
  const TStep Steps[] = {{"enter", WM_MOUSEMOVE, Centre(B)},
                         {"press", WM_LBUTTONDOWN, Centre(B)},
                         {"release", WM_LBUTTONUP, Centre(B)},
                         {"leave", WM_MOUSEMOVE, {400, 100}}};
  B.FuncId = ssNotThing;  // no box for the release
  B.OnMouseUp = {};
  for (const TStep& S : Steps) {
    Backend.Presents.clear();
    Send(S.Msg, S.At);
    ASSERT_EQ(Backend.Presents.size(), 1u) << S.Name;  // entering the backdrop draws nothing
    EXPECT_EQ(Backend.Presents[0], Bounds) << S.Name;
  }
}

TEST_F(LauncherTest, ExposeRepaintsAndPresentsWhatItUncovers) {
  const TFramebuffer Before = Backend.Screen;
  FillFrame(Backend.Screen, Backend.Screen.Bounds(), clBlack);  // covered by something
  Backend.Presents.clear();
  Backend.PostPaint({100, 50, 300, 200});
  App->ProcessMessages();
  ASSERT_EQ(Backend.Presents.size(), 1u);
  EXPECT_EQ(Backend.Presents[0], (TRect{100, 50, 300, 200}));
  EXPECT_EQ(Backend.Screen.Pixel(100, 50), Before.Pixel(100, 50));
  EXPECT_EQ(Backend.Screen.Pixel(299, 199), Before.Pixel(299, 199));
  EXPECT_EQ(Backend.Screen.Pixel(300, 200), clBlack);
}

namespace {

// A bare form that writes down every message it is sent, and those of its one control.
class TRecordingForm : public TForm {
 public:
  using TForm::TForm;
  void Dispatch(TMessage& Message) override { Log.push_back(Message); }
  std::vector<TMessage> Log;
};

class TRecordingControl : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  void Dispatch(TMessage& Message) override {
    if (Message.Msg != CM_MOUSEENTER && Message.Msg != CM_MOUSELEAVE)
      static_cast<TRecordingForm*>(Parent())->Log.push_back(Message);
  }
};

class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App.CreateForm(Form);
    Form->SetClientSize(100, 100);
    auto* Control = new TRecordingControl(Form);
    Control->SetParent(Form);
    Control->SetBounds(10, 20, 30, 30);
    Form->Show();
  }
  // The one message the events posted so far came to.
  TMessage Delivered() {
    Form->Log.clear();
    App.ProcessMessages();
    EXPECT_EQ(Form->Log.size(), 1u);
    return Form->Log.empty() ? TMessage{} : Form->Log.front();
  }

  THeadlessBackend Backend;
  TApplication App{Backend, EmbeddedResources()};
  TRecordingForm* Form = nullptr;
};

TShiftState Held(std::initializer_list<TShiftFlag> Flags) {
  TShiftState Shift;
  for (TShiftFlag F : Flags) Shift << F;
  return Shift;
}

}  // namespace

// Keys reach the form as the Windows API numbers them: the key code in WParam, and in LParam a
// repeat count of one, Alt (bit 29), "was down" (bit 30) and "released" (bit 31).
TEST_F(WindowEventsTest, KeysComeToTheFormAsKeyMessages) {
  struct TCase {
    const char* Name;
    bool Down;
    TKeyCode Key;
    TShiftState Shift;
    bool Repeat;
    unsigned Msg;
    std::uint32_t KeyData;
  };
  const TCase Cases[] = {
      {"press", true, VK_A, {}, false, WM_KEYDOWN, 0x00000001},
      {"auto-repeat", true, VK_A, {}, true, WM_KEYDOWN, 0x40000001},
      {"release", false, VK_A, {}, false, WM_KEYUP, 0xC0000001},
      {"Shift+Tab", true, VK_TAB, Held({ssShift}), false, WM_KEYDOWN, 0x00000001},
      {"Alt+F4", true, VK_F4, Held({ssAlt}), false, WM_SYSKEYDOWN, 0x20000001},
      {"Alt released", false, VK_MENU, {}, false, WM_KEYUP, 0xC0000001},
      {"F4 up with Alt", false, VK_F4, Held({ssAlt}), false, WM_SYSKEYUP, 0xE0000001},
  };
  for (const TCase& C : Cases) {
    if (C.Down)
      Backend.PostKeyDown(C.Key, C.Shift, C.Repeat);
    else
      Backend.PostKeyUp(C.Key, C.Shift);
    const TMessage M = Delivered();
    EXPECT_EQ(M.Msg, C.Msg) << C.Name;
    EXPECT_EQ(M.WParam, C.Key) << C.Name;
    EXPECT_EQ(static_cast<std::uint32_t>(M.LParam), C.KeyData) << C.Name;
    EXPECT_EQ(App.ShiftState(), C.Shift) << C.Name;
  }
}

// The control under the point gets the button's message in its own coordinates, with the held
// buttons and modifiers as key state flags.
TEST_F(WindowEventsTest, ButtonsComeToTheControlAsMouseMessages) {
  struct TCase {
    const char* Name;
    void (THeadlessBackend::*Post)(TMouseButton, TPoint, TShiftState);
    TMouseButton Button;
    TShiftState Shift;
    unsigned Msg;
    WPARAM Keys;
  };
  const TCase Cases[] = {
      {"left down", &THeadlessBackend::PostButtonDown, mbLeft, Held({ssLeft}), WM_LBUTTONDOWN,
       MK_LBUTTON},
      {"left up", &THeadlessBackend::PostButtonUp, mbLeft, {}, WM_LBUTTONUP, 0},
      {"left double", &THeadlessBackend::PostButtonDouble, mbLeft, Held({ssLeft}), WM_LBUTTONDBLCLK,
       MK_LBUTTON},
      {"right down with Shift", &THeadlessBackend::PostButtonDown, mbRight,
       Held({ssRight, ssShift}), WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT},
      {"middle up with Ctrl and left held", &THeadlessBackend::PostButtonUp, mbMiddle,
       Held({ssCtrl, ssLeft}), WM_MBUTTONUP, MK_CONTROL | MK_LBUTTON},
  };
  for (const TCase& C : Cases) {
    (Backend.*C.Post)(C.Button, {15, 27}, C.Shift);
    const TMessage M = Delivered();
    const TWMMouse Mouse = TWMMouse::From(M);
    EXPECT_EQ(Mouse.Msg, C.Msg) << C.Name;
    EXPECT_EQ(Mouse.Keys, C.Keys) << C.Name;
    EXPECT_EQ(Mouse.XPos, 5) << C.Name;
    EXPECT_EQ(Mouse.YPos, 7) << C.Name;
  }
}

TEST_F(WindowEventsTest, AClosedWindowHearsNothing) {
  Backend.PostClose();
  App.ProcessMessages();
  EXPECT_FALSE(Backend.WindowOpen);
  EXPECT_TRUE(App.Terminated());
  // Events a window system still has on the way when its window goes.
  Form->Log.clear();
  Backend.Presents.clear();
  TWindowEvents& Events = App;
  Events.KeyDown(VK_A, {}, false);
  Events.ButtonDown(mbLeft, {15, 27}, Held({ssLeft}));
  Events.Paint({0, 0, 100, 100});
  Events.CloseRequested();
  EXPECT_TRUE(Form->Log.empty());
  EXPECT_TRUE(Backend.Presents.empty());
}

// A repaint that a control breaks off still leaves later drawing presented at once.
TEST_F(WindowEventsTest, APaintThatThrowsLeavesDrawingPresentedAtOnce) {
  struct TFailingControl : TGraphicControl {
    using TGraphicControl::TGraphicControl;
    void Paint() override { throw EInvalidOperation("cannot paint"); }
  };
  auto* Failing = new TFailingControl(Form);
  Failing->SetParent(Form);
  Failing->SetBounds(50, 50, 10, 10);
  Backend.PostPaint({0, 0, 100, 100});
  EXPECT_THROW(App.ProcessMessages(), EInvalidOperation);

  Backend.Presents.clear();
  Failing->Canvas()->Rectangle(0, 0, 10, 10);
  ASSERT_EQ(Backend.Presents.size(), 1u);
  EXPECT_EQ(Backend.Presents[0], (TRect{50, 50, 60, 60}));
}

// Another window took the mouse while the left button was down on a button (Windows tells it
// with WM_CAPTURECHANGED): the press is over, and a release that comes later starts nothing.
TEST_F(LauncherTest, APressCutShortByAnotherWindowStartsNothing) {
  TBmpBtn& B = Button(2);
  MoveTo(Centre(B));
  Send(WM_LBUTTONDOWN, Centre(B), MK_LBUTTON);
  Backend.PostCaptureLost();
  App->ProcessMessages();
  EXPECT_FALSE(B.Down());
  EXPECT_EQ(ScreenMismatches("BmpBtn2-moveon.bmp", B), 0);
  Send(WM_LBUTTONUP, Centre(B));
  EXPECT_TRUE(Backend.Starts.empty());
  EXPECT_EQ(ScreenMismatches("BmpBtn2-moveon.bmp", B), 0);
  Click(Centre(B));  // and the next press starts it
  EXPECT_EQ(Backend.Starts.size(), 1u);
}

// While a box is open, or the window is away, the launcher hears none of the pointer's moves:
// once the box closes, or the window system says moves may have gone unseen, the buttons show
// what the pointer's place says, and the hint keeps its rule (it comes back only on another
// button). The window system is asked then, and never on a move.
TEST_F(LauncherTest, ThePictureFollowsAPointerThatMovedUnseen) {
  struct TCase {
    const char* Name;
    bool Box;  // the Warning box, else the window system's news
    std::optional<TPoint> Pointer;
    int Lit;  // the button that shows its pointer-over picture, 0 for none
    bool Hint;
  };
  const TCase Cases[] = {
      {"box, backdrop", true, TPoint{400, 100}, 0, false},
      {"box, off the window", true, std::nullopt, 0, false},
      {"box, another button", true, TPoint{}, 1, true},
      {"box, where it was", true, TPoint{}, 5, false},
      {"news, backdrop", false, TPoint{400, 100}, 0, false},
      {"news, off the window", false, std::nullopt, 0, false},
      {"news, another button", false, TPoint{}, 1, true},
      {"news, where it was", false, TPoint{}, 5, true},
  };
  for (const TCase& C : Cases) {
    SetUp();
    std::optional<TPoint> Pointer = C.Pointer;
    if (C.Lit) Pointer = Centre(Button(C.Lit));
    MoveTo(Centre(Button(5)));
    if (C.Box) {
      Backend.WhileBoxOpen = [&] { Backend.Pointer = Pointer; };
      Click(Centre(Button(5)));
      ASSERT_EQ(Backend.MessageBoxes.size(), 1u) << C.Name;
    } else {
      Backend.Pointer = Pointer;
      Backend.PostPointerMayHaveMoved();
      App->ProcessMessages();
    }
    EXPECT_EQ(Backend.PointerQueries, 1) << C.Name;
    const TControl* Under = nullptr;
    if (C.Lit)
      Under = &Button(C.Lit);
    else if (Pointer)
      Under = Form1->Image1;
    EXPECT_EQ(App->MouseControl(), Under) << C.Name;
    for (int N = 1; N <= 5; ++N) {
      const std::string Shown = N == C.Lit ? "-moveon.bmp" : "-normal.bmp";
      EXPECT_EQ(ScreenMismatches("BmpBtn" + std::to_string(N) + Shown, Button(N)), 0)
          << C.Name << ", BmpBtn" << N;
    }
    Wait(App->HintPause);
    EXPECT_EQ(Backend.HintVisible, C.Hint) << C.Name;
  }
}
