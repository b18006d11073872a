// The parts of the window a commit says changed.
#pragma once

#include <vector>

#include "vcl/Types.h"

namespace vcl {

// Adds Area to the rectangles to damage: merged with those it meets, all into one beyond a few,
// so that a frame's commit names each part that changed and never many.
void AddDamage(std::vector<TRect>& Damage, const TRect& Area);

}  // namespace vcl
