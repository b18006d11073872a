// What the Wayland window works out with no compositor: the dpi of a fractional scale, the size
// its buffer is shown at, where a pointer in the compositor's units falls on the buffer, and the
// rectangles a commit damages.
#include <gtest/gtest.h>

#include <vector>

#include "backends/wayland/WaylandDamage.h"
#include "backends/wayland/WaylandScale.h"
#include "vcl/Scale.h"

using namespace vcl;

TEST(WaylandScale, TheWindowFillsItsSizeInUnitsAtEveryScale) {
  struct TCase {
    int Scale120;
    int Dpi;
  };
  // The scales desktops offer: 1, 1.25, 1.5, 1.75, 2, 3. (One whose dpi is no whole number,
  // 131 / 120 say, is drawn at the nearest dpi and shown a pixel or so larger.)
  const TCase Cases[] = {{120, 96}, {150, 120}, {180, 144}, {210, 168}, {240, 192}, {360, 288}};
  for (const TCase& C : Cases) {
    EXPECT_EQ(DpiOfScale120(C.Scale120), C.Dpi) << C.Scale120;
    // The client area at that dpi, as the core makes it, is shown at the layout's 641 x 481.
    const TScale Scale = ScaleForDpi(C.Dpi);
    const TSize Device{Scale.ToDevice(641), Scale.ToDevice(481)};
    EXPECT_EQ(LogicalSize(Device, C.Scale120), (TSize{641, 481})) << C.Scale120;
  }
}

TEST(WaylandScale, APointerInUnitsFallsOnTheDevicePixelThatHoldsIt) {
  const TSize Device{962, 722};  // 641 x 481 at 1.5
  const TSize Logical = LogicalSize(Device, 180);
  struct TCase {
    double X, Y;
    TPoint At;
  };
  const TCase Cases[] = {{0, 0, {0, 0}},
                         {0.5, 0.5, {0, 0}},
                         {1, 1, {1, 1}},
                         {100.75, 200.25, {151, 300}},
                         {640.99, 480.99, {961, 721}}};
  for (const TCase& C : Cases)
    EXPECT_EQ(
        DevicePoint(static_cast<int>(C.X * 256), static_cast<int>(C.Y * 256), Device, Logical),
        C.At)
        << C.X << ", " << C.Y;
}

TEST(WaylandDamage, PartsApartStayApartAndThoseThatMeetMerge) {
  const TRect Button1{2, 358, 476, 478}, Button5{2, 478, 476, 598}, Exit{0, 842, 474, 962};
  std::vector<TRect> Damage;
  AddDamage(Damage, Button1);
  AddDamage(Damage, Exit);
  EXPECT_EQ(Damage, (std::vector<TRect>{Button1, Exit}));
  // A focus move from the top button to the one under it: one rectangle over both.
  AddDamage(Damage, {10, 470, 20, 480});
  AddDamage(Damage, Button5);
  EXPECT_EQ(Damage, (std::vector<TRect>{Exit, {2, 358, 476, 598}}));
  // Beyond a few, one rectangle holds them all.
  for (int I = 0; I < 3; ++I) AddDamage(Damage, {600 + 10 * I, 0, 605 + 10 * I, 5});
  EXPECT_EQ(Damage, (std::vector<TRect>{{0, 0, 625, 962}}));
}
