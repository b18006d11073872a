#!/usr/bin/env bash
# Opens the launcher: the X11 window where there is one, else the headless preview.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/linux/veltrix ]; then
  exec build/linux/veltrix
fi
build/linux/veltrix-preview build/preview.bmp
echo "The X11 window is not built yet; rendered the launcher to build/preview.bmp instead."
