// A Wayland window's scale in the core's terms. Compositors give scales in 120ths (fractional
// scale), the core wants dots per inch; the window's size in the compositor's units is what its
// buffer of device pixels is shown at.
#pragma once

#include <algorithm>

#include "vcl/Scale.h"
#include "vcl/Types.h"

namespace vcl {

// The dots per inch of a scale of Scale120 / 120, rounded: 1.25 is 120, 1.5 is 144.
constexpr int DpiOfScale120(int Scale120) { return (kDesignDpi * Scale120 + 60) / 120; }

// The size in the compositor's units that Device pixels fill at Scale120, rounded, at least 1.
constexpr TSize LogicalSize(TSize Device, int Scale120) {
  return {std::max(1, (Device.Width * 120 + Scale120 / 2) / Scale120),
          std::max(1, (Device.Height * 120 + Scale120 / 2) / Scale120)};
}

// A point in the compositor's units on a surface of Logical size (wl_fixed_t: 1/256 of one),
// as the device pixel of Device that holds it.
constexpr TPoint DevicePoint(int FixedX, int FixedY, TSize Device, TSize Logical) {
  return {
      static_cast<int>(static_cast<long long>(FixedX) * Device.Width / (256LL * Logical.Width)),
      static_cast<int>(static_cast<long long>(FixedY) * Device.Height / (256LL * Logical.Height))};
}

}  // namespace vcl
