// libwayland-client, libwayland-cursor and libxkbcommon, loaded at run time: the launcher links
// none of them, so it starts where none is installed (and then opens its X11 window).
#pragma once

#include <wayland-client-core.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <string>

#include "backends/desktop/RuntimeLibrary.h"

namespace vcl {

// clang-format off
#define VELTRIX_WAYLAND_CLIENT(F) \
  F(wl_display_connect) F(wl_display_disconnect) F(wl_display_get_fd) F(wl_display_roundtrip) \
  F(wl_display_roundtrip_queue) F(wl_display_dispatch_pending) F(wl_display_flush) \
  F(wl_display_prepare_read) F(wl_display_read_events) F(wl_display_cancel_read) \
  F(wl_display_get_error) F(wl_display_create_queue) F(wl_event_queue_destroy) \
  F(wl_proxy_marshal_flags) F(wl_proxy_add_listener) F(wl_proxy_get_version) \
  F(wl_proxy_set_user_data) F(wl_proxy_get_user_data) F(wl_proxy_destroy) F(wl_proxy_set_queue)
#define VELTRIX_WAYLAND_CURSOR(F) \
  F(wl_cursor_theme_load) F(wl_cursor_theme_destroy) F(wl_cursor_theme_get_cursor) \
  F(wl_cursor_image_get_buffer)
#define VELTRIX_XKBCOMMON(F) \
  F(xkb_context_new) F(xkb_context_unref) F(xkb_keymap_new_from_string) F(xkb_keymap_unref) \
  F(xkb_keymap_key_get_syms_by_level) F(xkb_keymap_key_repeats) F(xkb_keymap_mod_get_index) \
  F(xkb_state_new) F(xkb_state_unref) F(xkb_state_update_mask) F(xkb_state_key_get_one_sym) \
  F(xkb_state_key_get_layout) F(xkb_state_mod_name_is_active)
// clang-format on

VELTRIX_LIBRARY_TABLE(TWaylandClientTable, VELTRIX_WAYLAND_CLIENT)
VELTRIX_LIBRARY_TABLE(TWaylandCursorTable, VELTRIX_WAYLAND_CURSOR)
VELTRIX_LIBRARY_TABLE(TXkbTable, VELTRIX_XKBCOMMON)

// The libraries' functions, once LoadWaylandLibraries has found them.
struct TWaylandLibraries {
  TWaylandClientTable Client;
  TXkbTable Xkb;
  TWaylandCursorTable Cursor;
  bool HasCursor = false;  // the cursor library is optional: without it the pointer has no shape
};

// Loads the libraries once for the process; false, and why in Error, when the client library
// or xkbcommon is missing or lacks a function.
bool LoadWaylandLibraries(std::string& Error);
// What LoadWaylandLibraries found; the protocols' inline functions reach the client's through it.
const TWaylandLibraries& WaylandLibraries();

}  // namespace vcl
