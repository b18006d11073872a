// Writes the pack of a layout and its pictures that the launchers read beside them on a disc
// (vcl/LayoutPack.h). Runs where the disc is made, with the lz4 program on PATH.
#pragma once

#include <set>
#include <string>

#include "vcl/Resources.h"

// Writes the layout and the files Names of Resources into the pack Out: what every start reads
// first (the layout, the icon, the pictures as designed), the double-size pictures after them.
// Returns why it could not, or nothing.
std::string WriteLayoutPack(const std::string& Out, const vcl::TResourceSource& Resources,
                            const std::set<std::string>& Names);
