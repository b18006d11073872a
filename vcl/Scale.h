// The screen's scale: layouts are in units of 1/96 inch, as the class library designs them, and
// the core maps them to device pixels of a screen of Dpi dots per inch.
#pragma once

#include "vcl/Types.h"

namespace vcl {

constexpr int kDesignDpi = 96;

struct TScale {
  int Dpi = kDesignDpi;

  bool IsDesign() const { return Dpi == kDesignDpi; }
  double Factor() const { return static_cast<double>(Dpi) / kDesignDpi; }

  // The one rounding rule: a unit coordinate goes to round(Units * Dpi / 96), halves away from
  // zero. Edges are mapped, never sizes, so controls side by side in units stay side by side in
  // pixels (641 units at 144 dpi are 962 pixels).
  int ToDevice(int Units) const {
    const long long Twice = 2LL * Units * Dpi;
    return static_cast<int>(Twice >= 0 ? (Twice + kDesignDpi) / (2 * kDesignDpi)
                                       : -((-Twice + kDesignDpi) / (2 * kDesignDpi)));
  }
  TRect ToDevice(const TRect& Units) const {
    return {ToDevice(Units.Left), ToDevice(Units.Top), ToDevice(Units.Right),
            ToDevice(Units.Bottom)};
  }
  // The unit that holds device pixel Pixels (rounded down): for coordinates in messages.
  int ToUnits(int Pixels) const {
    const long long Scaled = static_cast<long long>(Pixels) * kDesignDpi;
    return static_cast<int>(Scaled >= 0 ? Scaled / Dpi : -((-Scaled + Dpi - 1) / Dpi));
  }
  bool operator==(const TScale&) const = default;
};

// A Dpi a screen reports, as the scale to use: anything out of reason is taken as 96.
inline TScale ScaleForDpi(long Dpi) {
  return {Dpi >= 24 && Dpi <= 960 ? static_cast<int>(Dpi) : kDesignDpi};
}

}  // namespace vcl
