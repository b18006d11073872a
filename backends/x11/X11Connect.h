// The X11 backend, made without its headers: for the program that chooses between window
// systems.
#pragma once

#include <memory>
#include <string>

#include "vcl/backend/Backend.h"

namespace vcl {

// Connects to the display named by DISPLAY; on failure returns null and says why in Error.
std::unique_ptr<TBackend> ConnectX11(std::string& Error);

}  // namespace vcl
