// The launcher on screens of other scales: layout units mapped to device pixels, the
// double-size pictures, and the window following a change of scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "TestSupport.h"

using namespace vcl;
using testing_support::Mismatches;
using testing_support::Picture;

namespace {

TEST(Scale, EdgesRoundHalfAwayFromZeroAndPixelsMapBackDown) {
  struct TCase {
    int Dpi, Units, Device;
  };
  const TCase Cases[] = {
      {96, 641, 641},  {192, 641, 1282}, {144, 641, 962}, {144, 481, 722}, {120, 641, 801},
      {144, 179, 269}, {144, 239, 359},  {144, -1, -2},   {72, 641, 481},  {144, 0, 0},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(TScale{C.Dpi}.ToDevice(C.Units), C.Device) << C.Dpi << " dpi, " << C.Units;
  EXPECT_EQ(TScale{144}.ToUnits(961), 640);
  EXPECT_EQ(TScale{144}.ToUnits(1), 0);
  EXPECT_EQ(TScale{144}.ToUnits(-1), -1);
  // What a screen reports out of reason is the design scale.
  EXPECT_EQ(ScaleForDpi(0).Dpi, 96);
  EXPECT_EQ(ScaleForDpi(100000).Dpi, 96);
  EXPECT_EQ(ScaleForDpi(144).Dpi, 144);
}

TBitmap Row(std::initializer_list<std::uint8_t> Greys) {
  TBitmap B;
  B.SetSize(static_cast<int>(Greys.size()), 1);
  int X = 0;
  for (std::uint8_t G : Greys) std::memset(B.Row(0) + 3 * X++, G, 3);
  return B;
}

std::vector<int> Greys(const TBitmap& B) {
  std::vector<int> Out;
  for (int X = 0; X < B.Width(); ++X) Out.push_back(B.Row(0)[3 * X]);
  return Out;
}

TEST(Resample, AveragesTheAreaDownAndBlendsUp) {
  // 3 -> 2: each target pixel covers one and a half source pixels.
  EXPECT_EQ(Greys(Resample(Row({0, 90, 180}), 2, 1)), (std::vector<int>{30, 150}));
  // A one-pixel checker halves to its mean, where nearest-neighbour would keep one colour.
  EXPECT_EQ(Greys(Resample(Row({0, 255, 0, 255}), 2, 1)), (std::vector<int>{128, 128}));
  EXPECT_EQ(Greys(Resample(Row({0, 255}), 4, 1)), (std::vector<int>{0, 64, 191, 255}));
  // Down the rows as across them.
  TBitmap Column;
  Column.SetSize(1, 4);
  for (int Y = 0; Y < 4; ++Y) std::memset(Column.Row(Y), Y % 2 ? 200 : 100, 3);
  const TBitmap Half = Resample(Column, 1, 2);
  EXPECT_EQ(Half.Row(0)[0], 150);
  EXPECT_EQ(Half.Row(1)[2], 150);
}

// Each target pixel as the exact mean of the source area it covers (or the exact blend of its
// neighbours), worked out plainly in double precision, pixel by pixel.
double ExactValue(const TBitmap& Source, int Width, int Height, int X, int Y, int Channel) {
  auto Shares = [](int From, int To, int I) {
    std::vector<std::pair<int, double>> Out;
    const double Ratio = static_cast<double>(From) / To;
    if (Ratio >= 1) {
      for (int J = static_cast<int>(I * Ratio); J < From && J < (I + 1) * Ratio; ++J) {
        const double Covered = std::min(J + 1.0, (I + 1) * Ratio) - std::max<double>(J, I * Ratio);
        if (Covered > 0) Out.push_back({J, Covered / Ratio});
      }
    } else {
      const double Centre = std::clamp((I + 0.5) * Ratio - 0.5, 0.0, From - 1.0);
      const int Left = static_cast<int>(Centre);
      Out.push_back({Left, 1 - (Centre - Left)});
      if (Left + 1 < From) Out.push_back({Left + 1, Centre - Left});
    }
    return Out;
  };
  double Sum = 0;
  for (const auto& [SourceY, Down] : Shares(Source.Height(), Height, Y))
    for (const auto& [SourceX, Across] : Shares(Source.Width(), Width, X))
      Sum += Down * Across * Source.Row(SourceY)[SourceX * 3 + Channel];
  return Sum;
}

// The double-size pictures at the sizes of the scales between one and three, and the design
// ones below one: every channel is the exact value rounded, but where it is within a hair of a
// half (fixed point and floating point round those either way).
TEST(Resample, EveryPixelIsTheExactAreaMeanOrBlendRounded) {
  struct TCase {
    const char* Picture;
    int Dpi;
  };
  const TCase Cases[] = {{"2x/BmpBtn2-normal.bmp", 120}, {"2x/BmpBtn2-normal.bmp", 144},
                         {"2x/heading.bmp", 144},        {"2x/BmpBtn5-moveon.bmp", 168},
                         {"2x/BmpBtn1-press.bmp", 240},  {"2x/BmpBtn2-normal.bmp", 288},
                         {"BmpBtn3-normal.bmp", 24},     {"heading.bmp", 72}};
  for (const TCase& C : Cases) {
    const TBitmap Source = Picture(C.Picture);
    const bool Double = std::string(C.Picture).starts_with("2x/");
    const TScale Scale{Double ? C.Dpi / 2 : C.Dpi};
    const int Width = Scale.ToDevice(Source.Width()), Height = Scale.ToDevice(Source.Height());
    const TBitmap Made = Resample(Source, Width, Height);
    ASSERT_EQ(Made.Width(), Width);
    ASSERT_EQ(Made.Height(), Height);
    int Wrong = 0;
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X)
        for (int Channel = 0; Channel < 3; ++Channel) {
          const double Exact = ExactValue(Source, Width, Height, X, Y, Channel);
          const double Off = std::abs(Made.Row(Y)[X * 3 + Channel] - Exact);
          if (Off > 0.5 + 0.01) ++Wrong;
        }
    EXPECT_EQ(Wrong, 0) << C.Picture << " at " << C.Dpi << " dpi";
  }
}

// Resources that remember what was looked up, to tell which pictures were read whole (and
// unpacked: the program holds them packed) and whose headers alone were read.
class TWatchedResources : public TResourceSource {
 public:
  TBytes Find(const std::string& Name) const override {
    Asked.insert(Name);
    Read.insert(Name);
    if (OnRead) OnRead(Name);
    return EmbeddedResources().Find(Name);
  }
  THead FindHead(const std::string& Name) const override {
    Asked.insert(Name);
    return EmbeddedResources().FindHead(Name);
  }
  bool Lasting() const override { return true; }
  bool AskedForDoubleSize() const {
    for (const std::string& Name : Asked)
      if (Name.find("/2x/") != std::string::npos) return true;
    return false;
  }
  // The pictures read whole.
  std::set<std::string> ReadPictures() const {
    std::set<std::string> Pictures;
    for (const std::string& Name : Read)
      if (Name.ends_with(".bmp")) Pictures.insert(Name);
    return Pictures;
  }
  // The pictures of one kind (moveon, press) read whole.
  std::set<std::string> ReadPictures(const std::string& Kind) const {
    std::set<std::string> Pictures;
    for (const std::string& Name : ReadPictures())
      if (Name.ends_with("-" + Kind + ".bmp")) Pictures.insert(Name);
    return Pictures;
  }
  mutable std::set<std::string> Asked, Read;
  std::function<void(const std::string&)> OnRead;
};

class ScaledLauncher : public ::testing::Test {
 protected:
  void Show(int Dpi) {
    Backend.Dpi = Dpi;
    App = std::make_unique<TApplication>(Backend, Resources);
    App->CreateForm(Form1);
    Form1->Show();
  }
  void TearDown() override { App.reset(); }

  TBmpBtn& Button(int N) {
    return *static_cast<TBmpBtn*>(Form1->FindComponent("BmpBtn" + std::to_string(N)));
  }
  void Post(void (THeadlessBackend::*What)(TMouseButton, TPoint, TShiftState), TPoint At,
            TShiftState Shift = {}) {
    (Backend.*What)(mbLeft, At, Shift);
    App->ProcessMessages();
  }
  void MoveTo(TPoint At) {
    Backend.PostPointerMove(At);
    App->ProcessMessages();
  }
  // Device pixels of the screen that differ from the double-size picture Name at the doubled
  // place of Control.
  int DoubleMismatches(const std::string& Name, const TControl& Control) {
    return Mismatches(Backend.Screen, Picture("2x/" + Name), 2 * Control.Left(), 2 * Control.Top());
  }

  // The same for the backdrop, right of the heading and the buttons, which cover the rest.
  int BackdropMismatches() {
    const TBitmap Backdrop = Picture("2x/backdrop.bmp");
    int Count = 0;
    for (int Y = 0; Y < Backdrop.Height(); ++Y)
      for (int X = 2 * 238; X < Backdrop.Width(); ++X)
        if (Backend.Screen.Pixel(X + 2 * Form1->Image1->Left(), Y + 2 * Form1->Image1->Top()) !=
            Backdrop.Pixel(X, Y))
          ++Count;
    return Count;
  }

  THeadlessBackend Backend{TSize{3840, 2160}};
  TWatchedResources Resources;
  std::unique_ptr<TApplication> App;
};

TEST_F(ScaledLauncher, AtTwiceTheScaleEveryPictureIsItsDoubleSizeOnePixelForPixel) {
  Show(192);
  EXPECT_EQ(Backend.Window.ClientWidth, 1282);
  EXPECT_EQ(Backend.Window.ClientHeight, 962);
  EXPECT_EQ(Form1->Frame().Width, 1282);
  EXPECT_EQ(Backend.Origin, (TPoint{(3840 - 1282) / 2, (2160 - 962) / 2}));
  EXPECT_EQ(BackdropMismatches(), 0);
  EXPECT_EQ(DoubleMismatches("heading.bmp", *Form1->Image2), 0);
  for (int N = 1; N <= 5; ++N) {
    TBmpBtn& B = Button(N);
    const std::string Name = "BmpBtn" + std::to_string(N);
    const TRect D = B.DeviceBounds();
    EXPECT_EQ(D, (TRect{2 * B.Left(), 2 * B.Top(), 2 * (B.Left() + 237), 2 * (B.Top() + 60)}));
    EXPECT_EQ(DoubleMismatches(Name + "-normal.bmp", B), 0) << Name;
    const TPoint Centre{(D.Left + D.Right) / 2, (D.Top + D.Bottom) / 2};
    MoveTo(Centre);
    EXPECT_EQ(DoubleMismatches(Name + "-moveon.bmp", B), 0) << Name;
    Post(&THeadlessBackend::PostButtonDown, Centre, TShiftState() << ssLeft);
    EXPECT_EQ(DoubleMismatches(Name + "-press.bmp", B), 0) << Name;
    Post(&THeadlessBackend::PostButtonUp, {0, 0});
  }
}

TEST_F(ScaledLauncher, TheHintIsTwentyUnitsBelowThePointer) {
  Show(192);
  const TPoint At{100, 400};
  MoveTo(At);
  Backend.Advance(App->HintPause);
  App->ProcessMessages();
  ASSERT_TRUE(Backend.HintVisible);
  EXPECT_EQ((TPoint{Backend.HintBox.Left, Backend.HintBox.Top}),
            (TPoint{Backend.Origin.X + At.X, Backend.Origin.Y + At.Y + 40}));
}

// Buttons that touch in units touch in pixels: each device pixel belongs to exactly one.
TEST_F(ScaledLauncher, HitTestingFollowsTheScaledEdges) {
  Show(144);
  EXPECT_EQ(Backend.Window.ClientWidth, 962);
  EXPECT_EQ(Backend.Window.ClientHeight, 722);
  for (int N = 1; N <= 5; ++N) {
    TBmpBtn& B = Button(N);
    const TRect D = B.DeviceBounds();
    const int Y = (D.Top + D.Bottom) / 2;
    const int X = (D.Left + D.Right) / 2;
    MoveTo({D.Left, Y});
    EXPECT_EQ(App->MouseControl(), &B) << N << " left edge";
    MoveTo({D.Right - 1, Y});
    EXPECT_EQ(App->MouseControl(), &B) << N << " right edge";
    MoveTo({D.Right, Y});
    EXPECT_NE(App->MouseControl(), &B) << N << " past the right edge";
    MoveTo({X, D.Top});
    EXPECT_EQ(App->MouseControl(), &B) << N << " top edge";
    MoveTo({X, D.Bottom - 1});
    EXPECT_EQ(App->MouseControl(), &B) << N << " bottom edge";
    MoveTo({X, D.Top - 1});
    EXPECT_NE(App->MouseControl(), &B) << N << " above";
  }
}

TEST_F(ScaledLauncher, BetweenOneAndTwoThePicturesAreTheDoubleSizeOnesAveragedDown) {
  Show(144);
  for (int N = 1; N <= 5; ++N) {
    TBmpBtn& B = Button(N);
    const TRect D = B.DeviceBounds();
    const std::string Name = "2x/BmpBtn" + std::to_string(N) + "-normal.bmp";
    EXPECT_EQ(
        Mismatches(Backend.Screen, Resample(Picture(Name), D.Width(), D.Height()), D.Left, D.Top),
        0)
        << Name;
  }
}

TEST_F(ScaledLauncher, AtTheDesignScaleTheDoubleSizePicturesAreNeverRead) {
  Show(96);
  MoveTo({120, 200});
  Post(&THeadlessBackend::PostButtonDown, {120, 200}, TShiftState() << ssLeft);
  Backend.PostKeyDown(VK_TAB);
  App->ProcessMessages();
  EXPECT_FALSE(Resources.AskedForDoubleSize());
  EXPECT_EQ(Backend.Window.ClientWidth, 641);
}

// A picture is read whole, which unpacks it, when it is first drawn: the first frame reads the
// seven it shows, of the set for the scale, and the pointer over a button its pointer-over one.
TEST_F(ScaledLauncher, OnlyThePicturesDrawnAreReadAndWhenFirstDrawn) {
  for (const int Dpi : {96, 144, 192}) {
    Resources.Read.clear();
    Show(Dpi);
    const std::string Set = Dpi == 96 ? "pictures/" : "pictures/2x/";
    std::set<std::string> Drawn{Set + "backdrop.bmp", Set + "heading.bmp"};
    for (int N = 1; N <= 5; ++N) Drawn.insert(Set + "BmpBtn" + std::to_string(N) + "-normal.bmp");
    EXPECT_EQ(Resources.ReadPictures(), Drawn) << Dpi << " dpi";
    const TRect D = Button(3).DeviceBounds();
    MoveTo({(D.Left + D.Right) / 2, (D.Top + D.Bottom) / 2});
    Drawn.insert(Set + "BmpBtn3-moveon.bmp");
    EXPECT_EQ(Resources.ReadPictures(), Drawn) << Dpi << " dpi";
    App.reset();
  }
}

// What the window system does once the window is mapped: it asks for the whole frame, which is
// then on the screen.
void FirstPaint(THeadlessBackend& Backend, TApplication& App) {
  Backend.PostPaint({0, 0, Backend.Window.ClientWidth, Backend.Window.ClientHeight});
  App.ProcessMessages();
}

std::set<std::string> MoveOnPictures(const std::string& Set) {
  std::set<std::string> Names;
  for (int N = 1; N <= 5; ++N) Names.insert(Set + "BmpBtn" + std::to_string(N) + "-moveon.bmp");
  return Names;
}

// Before the first frame is out no idle turn reads a pointer-over picture; after it, each turn
// makes one ready at the device size, until all five are, and the first hover then only draws.
TEST_F(ScaledLauncher, AfterTheFirstFrameIdleTurnsReadyThePointerOverPicturesOneATurn) {
  for (const int Dpi : {120, 144, 192, 288}) {
    Resources.Read.clear();
    Show(Dpi);
    for (int Turn = 0; Turn < 3; ++Turn) App->ProcessMessages();
    EXPECT_TRUE(Resources.ReadPictures("moveon").empty()) << Dpi << " dpi";
    FirstPaint(Backend, *App);
    EXPECT_EQ(Resources.ReadPictures("moveon").size(), 1u) << Dpi << " dpi";
    for (std::size_t Turn = 2; Turn <= 5; ++Turn) {
      App->ProcessMessages();
      EXPECT_EQ(Resources.ReadPictures("moveon").size(), Turn) << Dpi << " dpi";
    }
    for (int Turn = 0; Turn < 3; ++Turn) App->ProcessMessages();
    EXPECT_EQ(Resources.ReadPictures("moveon"), MoveOnPictures("pictures/2x/")) << Dpi << " dpi";
    EXPECT_TRUE(Resources.ReadPictures("press").empty()) << Dpi << " dpi";

    const std::set<std::string> Before = Resources.Read;
    TBmpBtn& B = Button(3);
    const TRect D = B.DeviceBounds();
    MoveTo({(D.Left + D.Right) / 2, (D.Top + D.Bottom) / 2});
    EXPECT_EQ(Resources.Read, Before) << Dpi << " dpi";
    const TBitmap Source = Picture("2x/" + B.Name() + "-moveon.bmp");
    const TBitmap Shown =
        Source.Width() == D.Width() ? Source : Resample(Source, D.Width(), D.Height());
    EXPECT_EQ(Mismatches(Backend.Screen, Shown, D.Left, D.Top), 0) << Dpi << " dpi";
    App.reset();
  }
}

// At the design scale the pictures are drawn as they are, which costs a first hover nothing more
// than a later one: the idle turns read none, so the peak memory stays as it was. A change of
// scale has them made ready for the new one.
TEST_F(ScaledLauncher, AChangeOfScaleReadiesThePointerOverPicturesForIt) {
  Show(96);
  FirstPaint(Backend, *App);
  for (int Turn = 0; Turn < 8; ++Turn) App->ProcessMessages();
  EXPECT_TRUE(Resources.ReadPictures("moveon").empty());
  Backend.PostDpiChange(144);
  for (int Turn = 0; Turn < 8; ++Turn) App->ProcessMessages();
  EXPECT_EQ(Resources.ReadPictures("moveon"), MoveOnPictures("pictures/2x/"));
}

// Input that came while a picture was being made is handled, and its paint presented, before the
// next one is begun.
TEST_F(ScaledLauncher, InputWaitingGoesBeforeTheNextPictureMadeReady) {
  Show(144);
  FirstPaint(Backend, *App);  // the first button's
  TBmpBtn& B = Button(4);
  const TRect D = B.DeviceBounds();
  struct TRead {
    std::string Name;
    std::size_t PresentsBefore;
  };
  std::vector<TRead> Reads;
  Resources.OnRead = [&](const std::string& Name) {
    if (Name.ends_with("-moveon.bmp")) Reads.push_back({Name, Backend.Presents.size()});
  };
  Backend.PostPointerMove({(D.Left + D.Right) / 2, (D.Top + D.Bottom) / 2});
  App->ProcessMessages();
  Resources.OnRead = nullptr;
  ASSERT_EQ(Reads.size(), 2u);
  EXPECT_EQ(Reads[0].Name, "pictures/2x/BmpBtn4-moveon.bmp");
  // The next nearest the focused first button, which the turns began from.
  EXPECT_EQ(Reads[1].Name, "pictures/2x/BmpBtn5-moveon.bmp");
  ASSERT_GT(Reads[1].PresentsBefore, Reads[0].PresentsBefore);
  EXPECT_EQ(Backend.Presents[Reads[1].PresentsBefore - 1], D);
}

// The loop keeps turning without waiting while a picture is left to make, and then waits for
// input again, which the headless backend, with none to come, refuses.
TEST_F(ScaledLauncher, TheLoopTurnsUntilAllAreReadyThenWaitsForInput) {
  Show(144);
  Backend.PostPaint({0, 0, Backend.Window.ClientWidth, Backend.Window.ClientHeight});
  EXPECT_THROW(App->Run(), Exception);
  EXPECT_EQ(Resources.ReadPictures("moveon"), MoveOnPictures("pictures/2x/"));
  EXPECT_TRUE(Resources.ReadPictures("press").empty());
}

TEST_F(ScaledLauncher, AChangeOfScaleResizesTheWindowAndRedrawsIt) {
  Show(96);
  const TFramebuffer AtDesign = Backend.Screen;
  Backend.PostDpiChange(192);
  App->ProcessMessages();
  EXPECT_EQ(Backend.Window.ClientWidth, 1282);
  EXPECT_EQ(Form1->Frame().Height, 962);
  EXPECT_EQ(BackdropMismatches(), 0);
  EXPECT_EQ(DoubleMismatches("BmpBtn3-normal.bmp", Button(3)), 0);
  Backend.PostDpiChange(96);
  App->ProcessMessages();
  ASSERT_EQ(Backend.Screen.Width, 641);
  for (int Y = 0; Y < AtDesign.Height; ++Y)
    for (int X = 0; X < AtDesign.Width; ++X)
      ASSERT_EQ(Backend.Screen.Pixel(X, Y), AtDesign.Pixel(X, Y)) << X << ", " << Y;
}

// The ring is drawn at device resolution: 12 pixels in and 4 wide at twice the scale.
TEST_F(ScaledLauncher, TheFocusCueScalesWithTheButton) {
  Show(192);
  Backend.PostKeyDown(VK_TAB);  // the first key shows the cue on the first button, BmpBtn1
  App->ProcessMessages();
  TBmpBtn& B = *static_cast<TBmpBtn*>(Form1->ActiveControl());
  const TRect D = B.DeviceBounds();
  const TBitmap Shown = Picture("2x/" + B.Name() + "-normal.bmp");
  const int Y = 60;  // halfway down, on the ring's left side
  auto BlackOrWhite = [](TColor C) { return C == clBlack || C == clWhite; };
  for (int X = 12; X < 16; ++X)
    EXPECT_TRUE(BlackOrWhite(Backend.Screen.Pixel(D.Left + X, D.Top + Y))) << X;
  EXPECT_EQ(Backend.Screen.Pixel(D.Left + 11, D.Top + Y), Shown.Pixel(11, Y));
  EXPECT_EQ(Backend.Screen.Pixel(D.Left + 16, D.Top + Y), Shown.Pixel(16, Y));
}

}  // namespace

// Screen readers are told where the buttons are in the window's own pixels.
TEST_F(ScaledLauncher, TheAccessibleTreeGivesDevicePixels) {
  Show(192);
  ASSERT_NE(Backend.Accessible, nullptr);
  const TAccessibleItem Top = Backend.Accessible->Child(0);
  EXPECT_EQ(Top.Bounds, (TRect{2, 358, 476, 478}));  // BmpBtn1 at (1, 179), 237 x 60
  EXPECT_EQ(Top.Bounds, Button(1).DeviceBounds());
}
