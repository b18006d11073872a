// The launcher by keyboard: the focus and its order, the focus cue over every picture, and
// Enter and Space pressing the focused button.
#include <cmath>

#include "TestSupport.h"

using namespace vcl;
using testing_support::LauncherTest;

namespace {

// Top to bottom, as they stand on the screen.
const int kOnScreen[] = {1, 5, 2, 3, 4};

// The contrast ratio of two colours, from their relative luminances (sRGB).
double Contrast(TColor A, TColor B) {
  auto Luminance = [](TColor C) {
    auto Linear = [](int V) {
      const double S = V / 255.0;
      return S <= 0.04045 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(GetRValue(C)) + 0.7152 * Linear(GetGValue(C)) +
           0.0722 * Linear(GetBValue(C));
  };
  const double La = Luminance(A), Lb = Luminance(B);
  return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

// Whether a pixel of a 237 x 60 button lies on its focus cue: a ring 2 pixels wide, 6 in.
bool OnCue(int X, int Y) {
  const bool Inside = X >= 6 && X < 231 && Y >= 6 && Y < 54;
  const bool Within = X >= 8 && X < 229 && Y >= 8 && Y < 52;
  return Inside && !Within;
}

class KeyboardTest : public LauncherTest {
 protected:
  void Key(TKeyCode K, TShiftState Shift = {}) {
    Backend.PostKeyDown(K, Shift);
    Backend.PostKeyUp(K, Shift);
    App->ProcessMessages();
  }
  void KeyDown(TKeyCode K, bool Repeat = false) {
    Backend.PostKeyDown(K, {}, Repeat);
    App->ProcessMessages();
  }
  void KeyUp(TKeyCode K) {
    Backend.PostKeyUp(K);
    App->ProcessMessages();
  }
  TControl* Focus() { return Form1->ActiveControl(); }

  // Checks that the button shows Picture with the cue over it, each pixel of the cue at
  // least 3:1 against the picture's pixels next to it; returns how many pixels break that.
  int CueFaults(const std::string& Picture, const TControl& B) {
    const TBitmap Pic = testing_support::Picture(Picture);
    int Faults = 0;
    for (int Y = 0; Y < Pic.Height(); ++Y)
      for (int X = 0; X < Pic.Width(); ++X) {
        const TColor Shown = Backend.Screen.Pixel(B.Left() + X, B.Top() + Y);
        if (!OnCue(X, Y)) {
          Faults += Shown != Pic.Pixel(X, Y);
          continue;
        }
        const TPoint Next[] = {{X - 1, Y}, {X + 1, Y}, {X, Y - 1}, {X, Y + 1}};
        for (TPoint N : Next)
          if (!OnCue(N.X, N.Y) && Contrast(Shown, Pic.Pixel(N.X, N.Y)) < 3.0) {
            ++Faults;
            break;
          }
      }
    return Faults;
  }
};

// A recorded OnMouseUp.
struct TRelease {
  TObject* Sender;
  TMouseButton Button;
  TShiftState Shift;
  int X, Y;
};
std::vector<TRelease> Releases;
TMouseEvent RecordRelease() {
  return {nullptr,
          [](TObject*, TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
            Releases.push_back({Sender, Button, Shift, X, Y});
          }};
}

}  // namespace

TEST_F(KeyboardTest, FocusStartsOnTheTopButtonWithItsCueHiddenUntilAKeyIsPressed) {
  EXPECT_EQ(Focus(), &Button(1));
  EXPECT_FALSE(Form1->FocusCueVisible());
  EXPECT_EQ(ScreenMismatches("BmpBtn1-normal.bmp", Button(1)), 0);
  // A press moves the focus without showing the cue or drawing more than the press.
  Click(Centre(Button(3)));
  EXPECT_EQ(Focus(), &Button(3));
  EXPECT_EQ(ScreenMismatches("BmpBtn3-moveon.bmp", Button(3)), 0);
  EXPECT_EQ(ScreenMismatches("BmpBtn1-normal.bmp", Button(1)), 0);

  Backend.Presents.clear();
  Key(VK_SHIFT);
  EXPECT_TRUE(Form1->FocusCueVisible());
  EXPECT_EQ(Focus(), &Button(3));
  EXPECT_EQ(Backend.Presents, std::vector<TRect>{Button(3).BoundsRect()});
  EXPECT_EQ(CueFaults("BmpBtn3-moveon.bmp", Button(3)), 0);
}

TEST_F(KeyboardTest, KeysMoveTheFocusInScreenOrderAndWrap) {
  int Changes = 0;
  Form1->OnActiveControlChange = {reinterpret_cast<TObject*>(&Changes),
                                  [](TObject* Self, TObject*) { ++*reinterpret_cast<int*>(Self); }};
  struct TStep {
    TKeyCode Key;
    bool Shift;
    int Then;  // the button focused afterwards
  };
  const TStep Steps[] = {
      {VK_TAB, false, 5},  {VK_TAB, false, 2},  {VK_TAB, false, 3},   {VK_TAB, false, 4},
      {VK_TAB, false, 1},  {VK_TAB, true, 4},   {VK_TAB, true, 3},    {VK_UP, false, 2},
      {VK_LEFT, false, 5}, {VK_DOWN, false, 2}, {VK_RIGHT, false, 3}, {VK_END, false, 4},
      {VK_DOWN, false, 1}, {VK_UP, false, 4},   {VK_HOME, false, 1},  {VK_ESCAPE, false, 1}};
  int Step = 0;
  for (const TStep& S : Steps) {
    TShiftState Shift;
    if (S.Shift) Shift << ssShift;
    Key(S.Key, Shift);
    EXPECT_EQ(Focus(), &Button(S.Then)) << "step " << Step++;
  }
  EXPECT_EQ(Changes, 15);  // Escape moves nothing
  EXPECT_TRUE(Backend.Starts.empty());
  EXPECT_TRUE(Backend.WindowOpen);
}

TEST_F(KeyboardTest, TheCueShowsOnEveryPictureAndGoesPixelExactlyWithTheFocus) {
  Key(VK_SHIFT);
  for (int N : kOnScreen) {
    TBmpBtn& B = Button(N);
    const std::string Name = "BmpBtn" + std::to_string(N);
    Form1->SetActiveControl(&B);
    EXPECT_EQ(CueFaults(Name + "-normal.bmp", B), 0) << Name;
    MoveTo(Centre(B));
    EXPECT_EQ(CueFaults(Name + "-moveon.bmp", B), 0) << Name;
    B.FuncId = ssNotThing;  // no start, no box
    B.OnMouseUp = {};
    Send(WM_LBUTTONDOWN, Centre(B), MK_LBUTTON);
    EXPECT_EQ(CueFaults(Name + "-press.bmp", B), 0) << Name;
    Backend.PostPaint(B.BoundsRect());  // a repaint keeps it
    App->ProcessMessages();
    EXPECT_EQ(CueFaults(Name + "-press.bmp", B), 0) << Name;
    Send(WM_LBUTTONUP, Centre(B));
    EXPECT_EQ(CueFaults(Name + "-moveon.bmp", B), 0) << Name;
    Key(VK_TAB);
    EXPECT_EQ(ScreenMismatches(Name + "-moveon.bmp", B), 0) << Name;
    MoveTo({400, 100});
  }
}

TEST_F(KeyboardTest, EnterAndSpaceReleaseTheButtonAsTheLeftMouseButtonDoes) {
  for (TKeyCode K : {VK_RETURN, VK_SPACE}) {
    SetUp();
    Releases.clear();
    TBmpBtn& B = Button(5);
    B.OnMouseUp = RecordRelease();
    Key(VK_TAB);
    KeyDown(K);
    EXPECT_EQ(B.State(), ssPress);
    EXPECT_EQ(CueFaults("BmpBtn5-press.bmp", B), 0);
    KeyDown(K, true);  // the auto-repeat
    EXPECT_TRUE(Releases.empty());
    KeyUp(K);
    ASSERT_EQ(Releases.size(), 1u);
    EXPECT_EQ(Releases[0].Sender, &B);
    EXPECT_EQ(Releases[0].Button, mbLeft);
    EXPECT_TRUE(Releases[0].Shift.Empty());
    EXPECT_EQ(Releases[0].X, 118);
    EXPECT_EQ(Releases[0].Y, 30);
    EXPECT_EQ(B.State(), ssNormal);  // the pointer is elsewhere
    EXPECT_EQ(CueFaults("BmpBtn5-normal.bmp", B), 0);

    // With the pointer on it, the release shows its pointer-over picture.
    MoveTo(Centre(B));
    Key(K);
    EXPECT_EQ(Releases.size(), 2u);
    EXPECT_EQ(B.State(), ssMoveOn);
    EXPECT_EQ(CueFaults("BmpBtn5-moveon.bmp", B), 0);

    // A key released after the focus moved, or one never pressed here, fires nothing.
    KeyDown(K);
    Key(VK_TAB);
    KeyUp(K);
    KeyUp(K);
    EXPECT_EQ(Releases.size(), 2u);
    EXPECT_EQ(ScreenMismatches("BmpBtn5-moveon.bmp", B), 0);
    EXPECT_EQ(B.State(), ssMoveOn);
  }
}

TEST_F(KeyboardTest, EachButtonByKeyDoesWhatItsReleaseDoes) {
  for (int Place = 0; Place < 5; ++Place) {
    for (int Answer : {IDCANCEL, IDOK}) {
      SetUp();
      Backend.MessageBoxAnswers = {Answer};
      for (int I = 0; I < Place; ++I) Key(VK_TAB);
      Key(VK_RETURN);
      const int N = kOnScreen[Place];
      const bool Asks = N == 5;
      EXPECT_EQ(Backend.MessageBoxes.size(), Asks ? 1u : 0u) << N;
      const char* Program[] = {"",
                               "/disc/Tovarin Navigator/Tovarin-Nav.exe",
                               "/disc/USB Driver/installDriver.exe",
                               "explorer.exe",
                               "",
                               "/disc/Tovarin Navigator CE/INSTALL.exe"};
      const bool Starts = N != 4 && (!Asks || Answer == IDOK);
      ASSERT_EQ(Backend.Starts.size(), Starts ? 1u : 0u) << N;
      if (Starts) {
        EXPECT_EQ(Backend.Starts[0].Program, Program[N]) << N;
      }
      EXPECT_EQ(Backend.WindowOpen, N != 4) << N;
    }
  }
}

TEST_F(KeyboardTest, AScreenReadersPressPressesAndReleasesAtOnce) {
  Releases.clear();
  TBmpBtn& B = Button(2);
  B.OnMouseUp = RecordRelease();
  Backend.Accessible->DoDefaultAction(2);
  Backend.Presents.clear();
  App->ProcessMessages();
  ASSERT_EQ(Releases.size(), 1u);
  EXPECT_EQ(Releases[0].Sender, &B);
  EXPECT_EQ(Backend.Presents.size(), 2u);  // pressed, then released
  EXPECT_EQ(ScreenMismatches("BmpBtn2-normal.bmp", B), 0);
}

// A button is pressed or not: while the mouse or a key holds it down, the other neither presses
// it again nor releases it, and the press starts once, where the means that made it lets go.
TEST_F(KeyboardTest, APressMadeWithTheMouseAndAKeyStartsOnce) {
  enum TStep { MouseDown, MouseUp, SpaceDown, SpaceUp, EnterDown, EnterUp };
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
    int FiresAfter;  // the step after which the one start comes
  };
  const TCase Cases[] = {
      {"mouse, Space, mouse up, Space up", {MouseDown, SpaceDown, MouseUp, SpaceUp}, 2},
      {"mouse, Enter, Enter up, mouse up", {MouseDown, EnterDown, EnterUp, MouseUp}, 3},
      {"Space, mouse, Space up, mouse up", {SpaceDown, MouseDown, SpaceUp, MouseUp}, 2},
      {"Space, mouse, mouse up, Space up", {SpaceDown, MouseDown, MouseUp, SpaceUp}, 3},
      {"Enter, Space, Space up, Enter up", {EnterDown, SpaceDown, SpaceUp, EnterUp}, 3},
  };
  for (const TCase& C : Cases) {
    SetUp();
    Releases.clear();
    TBmpBtn& B = Button(1);
    B.OnMouseUp = RecordRelease();
    Key(VK_SHIFT);  // the cue shows from the start
    MoveTo(Centre(B));
    for (size_t I = 0; I < C.Steps.size(); ++I) {
      switch (C.Steps[I]) {
        case MouseDown:
          Send(WM_LBUTTONDOWN, Centre(B), MK_LBUTTON);
          break;
        case MouseUp:
          Send(WM_LBUTTONUP, Centre(B));
          break;
        case SpaceDown:
        case EnterDown:
          KeyDown(C.Steps[I] == SpaceDown ? VK_SPACE : VK_RETURN);
          break;
        case SpaceUp:
        case EnterUp:
          KeyUp(C.Steps[I] == SpaceUp ? VK_SPACE : VK_RETURN);
          break;
      }
      const bool Released = static_cast<int>(I) >= C.FiresAfter;
      EXPECT_EQ(Releases.size(), Released ? 1u : 0u) << C.Name << ", step " << I;
      EXPECT_EQ(CueFaults(Released ? "BmpBtn1-moveon.bmp" : "BmpBtn1-press.bmp", B), 0)
          << C.Name << ", step " << I;
    }
    Key(VK_SPACE);  // and the button takes the next press
    EXPECT_EQ(Releases.size(), 2u) << C.Name;
  }
}

// A key's press whose release the button will not see (Alt came down before it, or the window
// lost the keyboard) ends without starting anything: the button shows what the pointer says,
// and Enter and Space press it again.
TEST_F(KeyboardTest, AKeysPressThatLosesItsReleaseEndsWithoutStarting) {
  TShiftState Alt;
  Alt << ssAlt;
  for (bool OnIt : {false, true}) {
    for (const char* Lost : {"Alt", "focus"}) {
      SetUp();
      Releases.clear();
      TBmpBtn& B = Button(1);
      B.OnMouseUp = RecordRelease();
      MoveTo(OnIt ? Centre(B) : TPoint{400, 100});
      KeyDown(VK_RETURN);
      if (std::string(Lost) == "Alt") {
        Backend.PostKeyDown(VK_MENU, Alt);
        Backend.PostKeyUp(VK_RETURN, Alt);
        Backend.PostKeyUp(VK_MENU);
      } else {
        Backend.PostFocusLost();
      }
      App->ProcessMessages();
      EXPECT_TRUE(Releases.empty()) << Lost;
      EXPECT_FALSE(B.Down()) << Lost;
      EXPECT_EQ(CueFaults(OnIt ? "BmpBtn1-moveon.bmp" : "BmpBtn1-normal.bmp", B), 0) << Lost;
      Key(VK_SPACE);
      EXPECT_EQ(Releases.size(), 1u) << Lost;
    }
  }
}

// The mouse's hold of a button ends with the left button's release wherever it comes: off the
// window, on the backdrop, on another button. Enter, Space and a screen reader's press then start
// it at once, and once; a key held through such a press still starts once, on its own release.
TEST_F(KeyboardTest, APressReleasedElsewhereLeavesTheButtonToItsKeys) {
  enum TPress { ByEnter, BySpace, ByScreenReader };
  const struct {
    const char* Name;
    TPoint At;
    int OnButton;  // released on this button's centre instead, where not 0
  } Places[] = {{"left of the window", {-30, 200}, 0},
                {"right of the window", {700, 200}, 0},
                {"the backdrop", {400, 100}, 0},
                {"Exit", {}, 4}};
  for (const auto& Place : Places) {
    for (TPress Press : {ByEnter, BySpace, ByScreenReader}) {
      SetUp();
      Releases.clear();
      TBmpBtn& B = Button(2);  // the driver's, third in the tree
      B.OnMouseUp = RecordRelease();
      const TPoint At = Place.OnButton ? Centre(Button(Place.OnButton)) : Place.At;
      MoveTo(Centre(B));
      Send(WM_LBUTTONDOWN, Centre(B), MK_LBUTTON);
      MoveTo(At);
      Send(WM_LBUTTONUP, At);
      EXPECT_TRUE(Releases.empty()) << Place.Name;
      EXPECT_FALSE(B.Down()) << Place.Name;
      EXPECT_EQ(ScreenMismatches("BmpBtn2-normal.bmp", B), 0) << Place.Name;
      if (Press == ByScreenReader) {
        Backend.Accessible->DoDefaultAction(2);
        App->ProcessMessages();
      } else {
        Key(Press == ByEnter ? VK_RETURN : VK_SPACE);
      }
      ASSERT_EQ(Releases.size(), 1u) << Place.Name << ", press " << Press;
      EXPECT_EQ(Releases[0].Sender, &B);
    }
  }

  struct TOrder {
    const char* Name;
    bool KeyFirst;  // Enter went down before the mouse's press, else after it
    size_t Starts;  // on Enter's release
  };
  for (const TOrder& Order : {TOrder{"mouse, Enter, mouse up off, Enter up", false, 0},
                              TOrder{"Enter, mouse, mouse up off, Enter up", true, 1}}) {
    SetUp();
    Releases.clear();
    TBmpBtn& B = Button(2);
    B.OnMouseUp = RecordRelease();
    Form1->SetActiveControl(&B);
    MoveTo(Centre(B));
    if (Order.KeyFirst) KeyDown(VK_RETURN);
    Send(WM_LBUTTONDOWN, Centre(B), MK_LBUTTON);
    if (!Order.KeyFirst) KeyDown(VK_RETURN);
    Send(WM_LBUTTONUP, {-30, 200});
    EXPECT_TRUE(Releases.empty()) << Order.Name;
    KeyUp(VK_RETURN);
    EXPECT_EQ(Releases.size(), Order.Starts) << Order.Name;
    Key(VK_SPACE);  // and the button takes the next press
    EXPECT_EQ(Releases.size(), Order.Starts + 1) << Order.Name;
  }
}
