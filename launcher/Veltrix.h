// The launcher's entry, shared by every platform's main function.
#pragma once

#include "vcl/Resources.h"
#include "vcl/backend/Backend.h"

namespace launcher {

// Runs the launcher on Backend with the layout and pictures of Resources until its window
// closes. Shows any exception that escapes in the application's error box. Returns 0, or 1 when
// the window system could not give the launcher its window. Where a launcher of the same folder
// runs already, that one comes to the front instead and this one returns 0 at once.
int RunLauncher(vcl::TBackend& Backend, const vcl::TResourceSource& Resources);

}  // namespace launcher
