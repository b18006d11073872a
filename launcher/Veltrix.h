// The launcher's entry, shared by every platform's main function.
#pragma once

#include "vcl/Resources.h"
#include "vcl/backend/Backend.h"

namespace launcher {

// Runs the launcher on Backend with the layout and pictures of Resources until its window
// closes. Shows any exception that escapes in the application's error box. Returns 0, or 1 when
// the window system could not give the launcher its window or its layout could not be read.
// Where a launcher of the same folder runs already, that one comes to the front instead and this
// one returns 0 at once.
int RunLauncher(vcl::TBackend& Backend, const vcl::TResourceSource& Resources);

// Runs the launcher with the author's layout and pictures from the pack beside it
// (vcl/LayoutPack.h), or with the ones built in where there is none. A pack that is there but
// cannot be read is shown in the error box, and nothing runs: returns 1.
int RunFromDisc(vcl::TBackend& Backend);

}  // namespace launcher
