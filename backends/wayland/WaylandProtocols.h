// The protocols' requests, made by wayland-scanner as inline functions that call libwayland-
// client's: here they call the functions of the library loaded at run time instead.
#pragma once

#include "backends/wayland/WaylandLibrary.h"

// clang-format off
#define wl_proxy_marshal_flags vcl::WaylandLibraries().Client.wl_proxy_marshal_flags
#define wl_proxy_add_listener vcl::WaylandLibraries().Client.wl_proxy_add_listener
#define wl_proxy_get_version vcl::WaylandLibraries().Client.wl_proxy_get_version
#define wl_proxy_set_user_data vcl::WaylandLibraries().Client.wl_proxy_set_user_data
#define wl_proxy_get_user_data vcl::WaylandLibraries().Client.wl_proxy_get_user_data
#define wl_proxy_destroy vcl::WaylandLibraries().Client.wl_proxy_destroy
// clang-format on

#include <wayland-client-protocol.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
