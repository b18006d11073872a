// The image button on its own: construction, pictures, the state table, and its messages.
#include "controls/BmpBtn.h"

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "backends/headless/HeadlessBackend.h"
#include "vcl/Application.h"

using namespace vcl;

namespace {

using testing_support::Solid;

const TColor kNormal = RGB(10, 20, 30);
const TColor kMoveOn = RGB(40, 50, 60);
const TColor kPress = RGB(70, 80, 90);
const TColor kFace = RGB(240, 240, 240);

// One button of 8 x 6 at (10, 20) on a bare form of 40 x 40, shown on a headless backend.
class BmpBtnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App.CreateForm(Form);
    Form->SetClientSize(40, 40);
    Button = new TBmpBtn(Form);
    Button->SetName("Btn");
    Button->SetParent(Form);
    Button->SetLeft(10);
    Button->SetTop(20);
    Form->Show();
  }
  void GivePictures(bool MoveOn = true) {
    const TBitmap N = Solid(8, 6, kNormal), M = Solid(8, 6, kMoveOn), P = Solid(8, 6, kPress);
    Button->SetNorBitMap(&N);
    if (MoveOn) Button->SetMovBitMap(&M);
    Button->SetPreBitMap(&P);
  }
  TColor Shown() const { return Backend.Screen.Pixel(12, 22); }
  // The message, then what the application has the form do after each event: paint what the
  // handler marked.
  void Send(unsigned Msg, int X = 2, int Y = 3) {
    TMessage M = MouseMessage(Msg, X, Y);
    Button->Dispatch(M);
    Form->Update();
  }

  THeadlessBackend Backend;
  TApplication App{Backend, EmbeddedResources()};
  TForm* Form = nullptr;
  TBmpBtn* Button = nullptr;
};

}  // namespace

TEST_F(BmpBtnTest, BareControlIsAWhiteBoxWithRedOutline) {
  EXPECT_EQ(Button->Width(), 100);
  EXPECT_EQ(Button->Height(), 100);
  EXPECT_EQ(Button->State(), ssNull);
  EXPECT_EQ(Button->FuncId, ssNotThing);
  EXPECT_TRUE(Button->File.empty());
  EXPECT_FALSE(Button->OnMouseUp);
  EXPECT_TRUE(Button->GetNorBitMap()->Empty() && Button->GetMovBitMap()->Empty() &&
              Button->GetPreBitMap()->Empty());

  // On a bigger form the whole box shows: right and bottom edges excluded, pen one pixel.
  Form->SetClientSize(120, 130);
  Button->Paint();
  const TFramebuffer& F = Form->Frame();
  const int L = 10, T = 20, R = 10 + 99, B = 20 + 99;
  for (int I = 0; I < 100; ++I) {
    EXPECT_EQ(F.Pixel(L + I, T), clRed);
    EXPECT_EQ(F.Pixel(L + I, B), clRed);
    EXPECT_EQ(F.Pixel(L, T + I), clRed);
    EXPECT_EQ(F.Pixel(R, T + I), clRed);
  }
  EXPECT_EQ(F.Pixel(L + 1, T + 1), clWhite);
  EXPECT_EQ(F.Pixel(R - 1, B - 1), clWhite);
  EXPECT_EQ(F.Pixel(R + 1, B), kFace);
  EXPECT_EQ(F.Pixel(R, B + 1), kFace);
  EXPECT_EQ(F.Pixel(L - 1, T), kFace);
  EXPECT_EQ(Button->Canvas()->Pen.Color, clRed);
}

TEST_F(BmpBtnTest, NormalPictureSizesTheControlAndShowsAtOnce) {
  const size_t Before = Backend.Presents.size();
  const TBitmap N = Solid(8, 6, kNormal);
  Button->SetNorBitMap(&N);
  EXPECT_EQ(Button->Width(), 8);
  EXPECT_EQ(Button->Height(), 6);
  EXPECT_EQ(Button->State(), ssNormal);
  EXPECT_EQ(Shown(), kNormal);
  EXPECT_GT(Backend.Presents.size(), Before);
  // Once, with the rest of the placeholder's old area, which the form paints again.
  EXPECT_EQ(Backend.Presents.back(), (TRect{10, 20, 40, 40}));

  Button->SetNorBitMap(nullptr);  // emptied: 0 x 0 and nothing to show
  EXPECT_EQ(Button->Width(), 0);
  EXPECT_EQ(Button->State(), ssNull);
}

TEST_F(BmpBtnTest, StateTable) {
  struct TCase {
    const char* Event;
    TBtnStateEnum From;
    unsigned Msg;
    TColor Shows;
    TBtnStateEnum To;
    bool AfterPress = false;  // the left button went down on it first
  };
  const TCase Cases[] = {
      {"enter", ssNormal, CM_MOUSEENTER, kMoveOn, ssMoveOn},
      {"leave", ssMoveOn, CM_MOUSELEAVE, kNormal, ssNormal},
      {"press", ssMoveOn, WM_LBUTTONDOWN, kPress, ssPress},
      {"release", ssMoveOn, WM_LBUTTONUP, kMoveOn, ssPress, true},
      {"release unpressed", ssMoveOn, WM_LBUTTONUP, kMoveOn, ssMoveOn},
      {"double-click", ssPress, WM_LBUTTONDBLCLK, kPress, ssPress},
      {"right press", ssMoveOn, WM_RBUTTONDOWN, kMoveOn, ssMoveOn},
      {"right release", ssMoveOn, WM_RBUTTONUP, kMoveOn, ssMoveOn},
      {"middle press", ssMoveOn, WM_MBUTTONDOWN, kMoveOn, ssMoveOn},
      {"middle release", ssMoveOn, WM_MBUTTONUP, kMoveOn, ssMoveOn},
  };
  GivePictures();
  for (const TCase& C : Cases) {
    Button->SetState(C.From);
    if (C.AfterPress) Send(WM_LBUTTONDOWN);
    Send(C.Msg);
    EXPECT_EQ(Shown(), C.Shows) << C.Event;
    EXPECT_EQ(Button->State(), C.To) << C.Event;
  }
}

TEST_F(BmpBtnTest, SetStatePaintsAtOnceOrFallsBackToNull) {
  GivePictures(/*MoveOn=*/false);
  Button->SetState(ssPress);
  EXPECT_EQ(Shown(), kPress);
  Button->SetState(ssMoveOn);  // no such picture: nothing drawn, and ssNull
  EXPECT_EQ(Shown(), kPress);
  EXPECT_EQ(Button->State(), ssNull);

  Button->SetState(static_cast<TBtnStateEnum>(7));  // outside the four: nothing
  EXPECT_EQ(Shown(), kPress);
  EXPECT_EQ(Button->State(), 7);
}

TEST_F(BmpBtnTest, EnterWithNoPointerOverPictureLeadsToThePlaceholder) {
  GivePictures(/*MoveOn=*/false);
  Send(CM_MOUSEENTER);
  EXPECT_EQ(Shown(), kNormal);
  EXPECT_EQ(Button->State(), ssMoveOn);
  Button->Paint();
  EXPECT_EQ(Button->State(), ssNull);
  EXPECT_EQ(Shown(), kNormal);
  Button->Paint();
  EXPECT_EQ(Backend.Screen.Pixel(10, 20), clRed);
  EXPECT_EQ(Shown(), clWhite);
}

// State stays ssPress after the release, but the button shows what the release showed, on a
// repaint too.
TEST_F(BmpBtnTest, RepaintAfterReleaseShowsWhatTheReleaseShowed) {
  GivePictures();
  Send(CM_MOUSEENTER);
  Send(WM_LBUTTONDOWN);
  Send(WM_LBUTTONUP);
  EXPECT_EQ(Shown(), kMoveOn);
  EXPECT_EQ(Button->State(), ssPress);
  Form->Repaint(Form->ClientRect());  // a change of scale, say
  EXPECT_EQ(Shown(), kMoveOn);
  EXPECT_EQ(Button->State(), ssPress);
}

struct TRecorder : TObject {
  struct TCall {
    TObject* Sender;
    TMouseButton Button;
    TShiftState Shift;
    int X, Y;
  };
  std::vector<TCall> Calls;
  void Up(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    Calls.push_back({Sender, Button, Shift, X, Y});
  }
};

TEST_F(BmpBtnTest, ReleaseRaisesOnMouseUpAndADoubleClickRaisesItTwice) {
  GivePictures();
  TRecorder Recorder;
  Button->OnMouseUp = {&Recorder, MouseMethod<TRecorder, &TRecorder::Up>()};
  Send(CM_MOUSEENTER);
  Send(WM_LBUTTONDOWN, 2, 3);
  Send(WM_LBUTTONUP, 2, 3);
  Send(WM_LBUTTONDBLCLK, 2, 3);
  EXPECT_EQ(Shown(), kMoveOn);  // the second press shows no pressed picture
  Send(WM_LBUTTONUP, 5, 1);
  ASSERT_EQ(Recorder.Calls.size(), 2u);
  EXPECT_EQ(Recorder.Calls[1].Sender, Button);
  EXPECT_EQ(Recorder.Calls[1].Button, mbLeft);
  EXPECT_TRUE(Recorder.Calls[1].Shift.Empty());
  EXPECT_EQ(Recorder.Calls[1].X, 5);
  EXPECT_EQ(Recorder.Calls[1].Y, 1);

  Send(WM_RBUTTONUP);
  Send(WM_MBUTTONUP);
  EXPECT_EQ(Recorder.Calls.size(), 2u);
}

// The button's five messages never reach the base's handling (no base click, down or up
// events); the others still do.
TEST_F(BmpBtnTest, ItsFiveMessagesAreConsumed) {
  GivePictures();
  TRecorder Base;
  TControl& AsControl = *Button;
  AsControl.OnMouseDown = {&Base, MouseMethod<TRecorder, &TRecorder::Up>()};
  AsControl.OnMouseUp = {&Base, MouseMethod<TRecorder, &TRecorder::Up>()};
  for (unsigned Msg :
       {CM_MOUSEENTER, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, CM_MOUSELEAVE})
    Send(Msg);
  EXPECT_TRUE(Base.Calls.empty());
  Send(WM_RBUTTONDOWN);
  Send(WM_MBUTTONUP);
  ASSERT_EQ(Base.Calls.size(), 2u);
  EXPECT_EQ(Base.Calls[0].Button, mbRight);
  EXPECT_EQ(Base.Calls[1].Button, mbMiddle);
}

TEST(BmpBtnWithoutParent, EmptyPicturesAreSafeButDrawingNeedsAWindow) {
  TBmpBtn Button(nullptr);
  Button.SetName("Lonely");
  EXPECT_EQ(Button.State(), ssNull);
  Button.SetMovBitMap(nullptr);

  try {
    Button.Paint();
    FAIL() << "painting the placeholder needs the parent's surface";
  } catch (const EInvalidOperation& E) {
    EXPECT_STREQ(E.what(), "Control 'Lonely' has no parent window");
  }
  const TBitmap N = Solid(4, 4, kNormal);
  EXPECT_THROW(Button.SetNorBitMap(&N), EInvalidOperation);
}
