#!/usr/bin/env bash
# Opens the launcher in an X11 window. With no display to open it on, renders the first frame
# with the headless preview instead and says where it went.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${DISPLAY:-}" ]; then
  exec build/linux/veltrix
fi
build/linux/veltrix-preview build/preview.bmp
echo "No DISPLAY is set, so the launcher was rendered to build/preview.bmp instead of a window."
