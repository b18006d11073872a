// The Wayland window's scale, which needs no compositor: the dpi of a fractional scale, the size
// its buffer is shown at, and where a pointer in the compositor's units falls on the buffer.
#include <gtest/gtest.h>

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
    EXPECT_EQ(DevicePoint(static_cast<int>(C.X * 256), static_cast<int>(C.Y * 256), Device,
                          Logical),
              C.At)
        << C.X << ", " << C.Y;
}
