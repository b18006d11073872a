// Where windows go on the monitors a backend reports: the launcher on the primary monitor's work
// area, a box over the launcher on the launcher's monitor, each kept inside that work area.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "vcl/WindowSettings.h"

using namespace vcl;

namespace vcl {
// So that a failure shows the point, not its bytes.
void PrintTo(const TPoint& P, std::ostream* Out) { *Out << "(" << P.X << ", " << P.Y << ")"; }
void PrintTo(const TRect& R, std::ostream* Out) {
  *Out << "(" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << ")";
}
}  // namespace vcl

namespace {

TMonitor Monitor(TRect Bounds, bool Primary = false) { return {Bounds, Bounds, Primary}; }

constexpr TSize kLauncher{641, 481};

}  // namespace

TEST(PlaceWindowTest, ACentredWindowGoesToTheMiddleOfThePrimaryMonitorsWorkArea) {
  struct TCase {
    const char* What;
    std::vector<TMonitor> Monitors;
    TPoint Expected;
  };
  const TCase Cases[] = {
      {"one monitor", {Monitor({0, 0, 1024, 768}, true)}, {191, 143}},
      {"two side by side, the primary on the left",
       {Monitor({0, 0, 1920, 1080}, true), Monitor({1920, 0, 3840, 1080})},
       {639, 299}},
      {"the primary on the right, reported second",
       {Monitor({0, 0, 1280, 1024}), Monitor({1280, 0, 3200, 1080}, true)},
       {1919, 299}},
      {"the primary left of the origin",
       {Monitor({0, 0, 1920, 1080}), Monitor({-1280, 0, 0, 1024}, true)},
       {-961, 271}},
      {"a task bar at the bottom", {{{0, 0, 1024, 768}, {0, 0, 1024, 728}, true}}, {191, 123}},
      {"a task bar at the left of the primary on the right",
       {Monitor({0, 0, 1024, 768}), {{1024, 0, 2048, 768}, {1064, 0, 2048, 768}, true}},
       {1235, 143}},
      {"none marked primary: the first",
       {Monitor({800, 0, 1824, 768}), Monitor({0, 0, 800, 600})},
       {991, 143}},
  };
  TWindowSettings Settings;
  Settings.Centred = true;
  for (const TCase& C : Cases)
    EXPECT_EQ(PlaceWindow(Settings, C.Monitors, kLauncher), C.Expected) << C.What;

  Settings.Centred = false;
  Settings.Position = {226, 181};
  EXPECT_EQ(PlaceWindow(Settings, Cases[2].Monitors, kLauncher), (TPoint{226, 181}));
}

// However small the monitor, the window's top-left corner (its title bar and heading) is on it,
// and a window that fits lies wholly inside the work area.
TEST(PlaceWindowTest, AWindowStaysInsideTheWorkAreaOfTheMonitorItOpensOn) {
  struct TCase {
    const char* What;
    std::vector<TMonitor> Monitors;
    bool Centred;
    TPoint Position;  // where it asks to be when not centred
    TSize Size;
    TPoint Expected;
    bool Fits;
  };
  const std::vector<TMonitor> Small = {Monitor({0, 0, 400, 300}, true),
                                       Monitor({400, 0, 1424, 768})};
  const std::vector<TMonitor> Screen = {Monitor({0, 0, 1024, 768}, true)};
  const TCase Cases[] = {
      {"a primary smaller than the window", Small, true, {}, kLauncher, {0, 0}, false},
      {"at 192 dpi on 1024 x 768", Screen, true, {}, {1282, 962}, {0, 0}, false},
      {"too tall for the work area only: centred across, at its top",
       {{{0, 0, 1024, 768}, {0, 40, 1024, 768}, true}},
       true,
       {},
       {641, 800},
       {191, 40},
       false},
      {"too big for a primary right of the origin",
       {Monitor({0, 0, 1024, 768}), Monitor({1024, 100, 1424, 400}, true)},
       true,
       {},
       kLauncher,
       {1024, 100},
       false},
      {"just fits", {Monitor({0, 0, 641, 481}, true)}, true, {}, kLauncher, {0, 0}, true},
      {"its own place, partly off the monitor: moved back on",
       Screen,
       false,
       {900, 700},
       kLauncher,
       {383, 287},
       true},
      {"its own place on no monitor: onto the primary",
       Screen,
       false,
       {5000, -5000},
       kLauncher,
       {383, 0},
       true},
      {"its own place on a monitor too small for it",
       Small,
       false,
       {100, 100},
       kLauncher,
       {0, 0},
       false},
  };
  for (const TCase& C : Cases) {
    TWindowSettings Settings;
    Settings.Centred = C.Centred;
    Settings.Position = C.Position;
    const TPoint At = PlaceWindow(Settings, C.Monitors, C.Size);
    EXPECT_EQ(At, C.Expected) << C.What;
    EXPECT_EQ(FitsOnMonitor(At, C.Size, C.Monitors), C.Fits) << C.What;
  }
}

// What a window system reports is cut to the screen: a monitor outside it or of no size is
// passed over, the primary one too, for another.
TEST(ReachableMonitorsTest, MonitorsBeyondTheScreenOrOfNoSizeAreLeftOut) {
  const TRect Screen{0, 0, 1024, 768};
  struct TCase {
    const char* What;
    std::vector<TMonitor> Found;
    std::vector<TRect> Expected;  // the work areas left, the primary first
    TPoint Centred;               // where the launcher then opens
  };
  const TCase Cases[] = {
      {"a primary outside the root window",
       {Monitor({2000, 0, 2800, 600}, true), Monitor({0, 0, 1024, 768})},
       {{0, 0, 1024, 768}},
       {191, 143}},
      {"a primary of no size",
       {Monitor({0, 0, 0, 0}, true), Monitor({0, 0, 1024, 768})},
       {{0, 0, 1024, 768}},
       {191, 143}},
      {"a primary partly outside: the part on the screen",
       {Monitor({0, 0, 1024, 768}), Monitor({600, 0, 1624, 768}, true)},
       {{600, 0, 1024, 768}, {0, 0, 1024, 768}},
       {600, 143}},
      {"none on the screen: the screen",
       {Monitor({-900, 0, -100, 600}, true)},
       {Screen},
       {191, 143}},
      {"none reported: the screen", {}, {Screen}, {191, 143}},
  };
  TWindowSettings Settings;
  Settings.Centred = true;
  for (const TCase& C : Cases) {
    const std::vector<TMonitor> Left = ReachableMonitors(C.Found, Screen);
    std::vector<TRect> Areas;
    Areas.push_back(PrimaryMonitor(Left).WorkArea);
    for (const TMonitor& M : Left)
      if (&M != &PrimaryMonitor(Left)) Areas.push_back(M.WorkArea);
    EXPECT_EQ(Areas, C.Expected) << C.What;
    EXPECT_EQ(PlaceWindow(Settings, Left, kLauncher), C.Centred) << C.What;
  }
}

TEST(PlaceOverTest, ABoxIsCentredOverItsOwnerAndStaysOnTheOwnersMonitor) {
  const std::vector<TMonitor> Two = {Monitor({0, 0, 1024, 768}, true),
                                     {{1024, 0, 2048, 768}, {1024, 0, 2048, 728}, false}};
  constexpr TSize kBox{420, 110};
  struct TCase {
    const char* What;
    TRect Owner;
    TSize Box;
    TPoint Expected;
  };
  const TCase Cases[] = {
      {"over the launcher on the primary", {191, 143, 832, 624}, kBox, {301, 328}},
      {"over the launcher on the second", {1215, 143, 1856, 624}, kBox, {1325, 328}},
      // The launcher's centre is just past the seam: the box would straddle it.
      {"moved off the seam onto the owner's monitor", {720, 143, 1361, 624}, kBox, {1024, 328}},
      {"moved up out of the second's task bar", {1215, 500, 1856, 981}, kBox, {1325, 618}},
      {"the owner's centre on no monitor: the primary", {2100, 143, 2741, 624}, kBox, {604, 328}},
      {"larger than the monitor: its top-left corner on it",
       {1215, 143, 1856, 624},
       {1200, 900},
       {1024, 0}},
      {"taller than the second's work area: its top on it",
       {1215, 143, 1856, 624},
       {420, 750},
       {1325, 0}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(PlaceOver(C.Owner, C.Box, Two), C.Expected) << C.What;
}

namespace {

// A hint's text of 140 x 15 units, measured at the scale as a backend would.
TSize HintText(TScale Scale) { return {Scale.ToDevice(140), Scale.ToDevice(15)}; }

bool Inside(const TRect& Box, const TRect& Area) {
  return Box.Left >= Area.Left && Box.Top >= Area.Top && Box.Right <= Area.Right &&
         Box.Bottom <= Area.Bottom;
}

}  // namespace

TEST(PlaceHintTest, TheHintGoesBelowThePointerElseAboveItOnThePointersMonitor) {
  const std::vector<TMonitor> Two = {Monitor({0, 0, 1024, 768}, true),
                                     Monitor({1024, 0, 2304, 1024})};
  struct TCase {
    const char* What;
    TPoint Pointer;
    int Dpi;
    TRect Box;
  };
  // At 96 dpi the box is 140 + 2 * 5 by 15 + 2 * 3; at 192 dpi twice that.
  const TCase Cases[] = {
      {"20 units below, its left edge at the pointer's", {300, 400}, 96, {300, 420, 450, 441}},
      {"40 pixels below at 192 dpi", {300, 400}, 192, {300, 440, 600, 482}},
      {"moved left to stay on the monitor", {1000, 400}, 96, {874, 420, 1024, 441}},
      {"11 pixels above the bottom edge: above the pointer", {300, 757}, 96, {300, 736, 450, 757}},
      {"just room below", {300, 727}, 96, {300, 747, 450, 768}},
      {"one pixel short below", {300, 728}, 96, {300, 707, 450, 728}},
      {"kept off the seam, on the second monitor", {1030, 400}, 96, {1030, 420, 1180, 441}},
      {"the second's own bottom edge", {1500, 1010}, 96, {1500, 989, 1650, 1010}},
      {"the first's bottom edge, beside the taller second", {1020, 760}, 96, {874, 739, 1024, 760}},
  };
  for (const TCase& C : Cases) {
    const TScale Scale{C.Dpi};
    const THintPlace Place = PlaceHint(C.Pointer, HintText(Scale), Scale, Two);
    EXPECT_EQ(Place.Box, C.Box) << C.What;
    EXPECT_EQ(Place.Border, C.Dpi / 96) << C.What;
    EXPECT_EQ(Place.TextAt, (TPoint{5 * C.Dpi / 96, 3 * C.Dpi / 96})) << C.What;
  }
}

// Wherever the pointer rests, the hint leaves the pointer's point uncovered (a hint under the
// pointer takes the pointer off its control, which hides the hint, and so on) and stays on the
// pointer's monitor.
TEST(PlaceHintTest, TheHintNeverCoversThePointerAndStaysOnItsMonitor) {
  struct TLayout {
    const char* What;
    std::vector<TMonitor> Monitors;
  };
  const TLayout Layouts[] = {
      {"one monitor", {Monitor({0, 0, 1024, 768}, true)}},
      {"two alike side by side",
       {Monitor({0, 0, 1920, 1080}, true), Monitor({1920, 0, 3840, 1080})}},
      {"a smaller one on the right",
       {Monitor({0, 0, 1920, 1080}, true), Monitor({1920, 0, 3200, 1024})}},
      {"a smaller one left of the origin, lower",
       {Monitor({0, 0, 1920, 1080}, true), Monitor({-1024, 312, 0, 1080})}},
  };
  for (const TLayout& L : Layouts) {
    TRect All = L.Monitors.front().Bounds;
    for (const TMonitor& M : L.Monitors)
      All = {std::min(All.Left, M.Bounds.Left), std::min(All.Top, M.Bounds.Top),
             std::max(All.Right, M.Bounds.Right), std::max(All.Bottom, M.Bounds.Bottom)};
    // A grid over all the monitors hold, and every monitor's edges and corners.
    std::vector<int> Xs, Ys;
    for (int X = All.Left; X < All.Right; X += 23) Xs.push_back(X);
    for (int Y = All.Top; Y < All.Bottom; Y += 17) Ys.push_back(Y);
    for (const TMonitor& M : L.Monitors)
      for (int D : {0, 1, 2, 10, 11, 12, 30}) {
        Xs.insert(Xs.end(), {M.Bounds.Left + D, M.Bounds.Right - 1 - D});
        Ys.insert(Ys.end(), {M.Bounds.Top + D, M.Bounds.Bottom - 1 - D});
      }
    for (int Dpi : {96, 144, 192}) {
      const TScale Scale{Dpi};
      for (int X : Xs)
        for (int Y : Ys) {
          const TPoint Pointer{X, Y};
          const TRect Box = PlaceHint(Pointer, HintText(Scale), Scale, L.Monitors).Box;
          const auto Where = [&] {
            return ::testing::Message()
                   << L.What << " at " << Dpi << " dpi, pointer (" << X << ", " << Y << "), box ("
                   << Box.Left << ", " << Box.Top << ", " << Box.Right << ", " << Box.Bottom << ")";
          };
          ASSERT_FALSE(Box.Contains(Pointer)) << Where();
          for (const TMonitor& M : L.Monitors)
            if (M.Bounds.Contains(Pointer)) {
              ASSERT_TRUE(Inside(Box, M.Bounds)) << Where();
            }
        }
    }
  }
}
