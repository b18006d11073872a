#!/usr/bin/env bash
# Opens the launcher in a window: on the Wayland compositor of the session, or on its X display.
# With neither to open it on, renders the first frame with the headless preview instead and says
# where it went.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${WAYLAND_DISPLAY:-}${WAYLAND_SOCKET:-}${DISPLAY:-}" ]; then
  exec build/linux/veltrix
fi
build/linux/veltrix-preview build/preview.bmp
echo "No WAYLAND_DISPLAY or DISPLAY is set, so the launcher was rendered to build/preview.bmp instead of a window."
