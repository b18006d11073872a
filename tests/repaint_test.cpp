// What a button shows follows from its state alone: after each step of the press and release
// rules, painting the whole window again finds the frame that step left on the screen.
#include "TestSupport.h"

using namespace vcl;
using testing_support::LauncherTest;

namespace {

int Differences(const TFramebuffer& A, const TFramebuffer& B) {
  if (A.Width != B.Width || A.Height != B.Height) return -1;
  int Count = 0;
  for (int Y = 0; Y < A.Height; ++Y)
    for (int X = 0; X < A.Width; ++X) Count += A.Pixel(X, Y) != B.Pixel(X, Y);
  return Count;
}

}  // namespace

TEST_F(LauncherTest, ARepaintAfterEachStepShowsWhatTheStepShowed) {
  const TPoint Driver = Centre(Button(2));  // releases start a program, so nothing else opens
  const TPoint Install = Centre(Button(1));
  const TPoint Browse = Centre(Button(3));
  const TPoint Away = {400, 100};
  struct TStep {
    const char* What;
    unsigned Msg;  // a mouse message, or WM_KEYDOWN / WM_KEYUP
    TPoint At;     // the mouse message's point
    unsigned Key;  // the key's code, or the mouse buttons held (MK_LBUTTON)
  };
  const TStep Steps[] = {
      {"enter", WM_MOUSEMOVE, Driver, 0},
      {"press", WM_LBUTTONDOWN, Driver, MK_LBUTTON},
      {"release", WM_LBUTTONUP, Driver, 0},
      {"leave", WM_MOUSEMOVE, Away, 0},
      {"enter again", WM_MOUSEMOVE, Driver, 0},
      {"double click: press", WM_LBUTTONDOWN, Driver, MK_LBUTTON},
      {"double click: release", WM_LBUTTONUP, Driver, 0},
      {"double click: press again", WM_LBUTTONDBLCLK, Driver, MK_LBUTTON},
      {"double click: release again", WM_LBUTTONUP, Driver, 0},
      {"press on one", WM_LBUTTONDOWN, Install, MK_LBUTTON},
      {"onto another, held", WM_MOUSEMOVE, Browse, MK_LBUTTON},
      {"release on the other", WM_LBUTTONUP, Browse, 0},
      {"away", WM_MOUSEMOVE, Away, 0},
      {"Tab: the cue shows", WM_KEYDOWN, {}, VK_TAB},
      {"Tab again", WM_KEYDOWN, {}, VK_TAB},
      {"Enter down", WM_KEYDOWN, {}, VK_RETURN},
      {"Enter up", WM_KEYUP, {}, VK_RETURN},
      {"Space down", WM_KEYDOWN, {}, VK_SPACE},
      {"Space up", WM_KEYUP, {}, VK_SPACE},
      {"onto the focused one", WM_MOUSEMOVE, Driver, 0},
      {"Space down over it", WM_KEYDOWN, {}, VK_SPACE},
      {"Space up over it", WM_KEYUP, {}, VK_SPACE},
  };
  for (const TStep& Step : Steps) {
    if (Step.Msg == WM_KEYDOWN || Step.Msg == WM_KEYUP) {
      if (Step.Msg == WM_KEYDOWN)
        Backend.PostKeyDown(static_cast<TKeyCode>(Step.Key));
      else
        Backend.PostKeyUp(static_cast<TKeyCode>(Step.Key));
      App->ProcessMessages();
    } else {
      Send(Step.Msg, Step.At, Step.Key);
    }
    const TFramebuffer Immediate = Backend.Screen;
    Form1->Repaint(Form1->ClientRect());
    EXPECT_EQ(Differences(Backend.Screen, Immediate), 0) << Step.What;
  }
  // Three releases and three key presses on the driver's button; the release on Browse of a
  // press begun elsewhere starts nothing.
  EXPECT_EQ(Backend.Starts.size(), 6u);
}
