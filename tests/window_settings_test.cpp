// Where windows go on the monitors a backend reports: the launcher on the primary monitor's work
// area, a box over the launcher on the launcher's monitor.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "vcl/WindowSettings.h"

using namespace vcl;

namespace vcl {
// So that a failure shows the point, not its bytes.
void PrintTo(const TPoint& P, std::ostream* Out) { *Out << "(" << P.X << ", " << P.Y << ")"; }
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
  };
  for (const TCase& C : Cases) EXPECT_EQ(PlaceOver(C.Owner, C.Box, Two), C.Expected) << C.What;
}
