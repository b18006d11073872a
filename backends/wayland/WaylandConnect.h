// The Wayland backend, made without its headers: for the program that chooses between window
// systems.
#pragma once

#include <memory>
#include <string>

#include "vcl/backend/Backend.h"

namespace vcl {

// Connects to the compositor WAYLAND_DISPLAY (or WAYLAND_SOCKET) names; returns null and says
// why in Error where the libraries are missing, no compositor answers, or it lacks one of the
// globals the window needs (wl_compositor, wl_shm, xdg_wm_base, wl_seat).
std::unique_ptr<TBackend> ConnectWayland(std::string& Error);

}  // namespace vcl
