#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Usage: scripts/install-deps.sh [linux|windows|fuzz|disc|a11y|desktops|all]
set -euo pipefail

what=${1:-all}
# xdg-utils opens the file browser for "Browse the CD"; x11-xserver-utils (xrandr) sets up the
# tests' monitors; the rest build and test.
linux=(cmake make g++ libgtest-dev libbenchmark-dev libx11-dev libxft-dev libxext-dev zlib1g-dev libxrandr-dev
       libxinerama-dev fonts-dejavu-core xdg-utils python3 xvfb xdotool openbox x11-utils
       x11-xserver-utils imagemagick wmctrl xorriso)
# The host compiler builds the layout checker, which runs on this machine during the build.
windows=(cmake make g++ g++-mingw-w64-i686 libz-mingw-w64-dev wine wine32:i386 python3 xvfb xdotool x11-utils imagemagick
         file xorriso openbox)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtimes.
fuzz=(cmake make clang-14 libfuzzer-14-dev libclang-rt-14-dev)
# The screen reader tests (make test): the ATK bridge's headers, with which the X11 program is
# built to offer its tree, the accessibility bus and pyatspi. `make run` needs none of them.
a11y=(pkg-config libatk-bridge2.0-dev at-spi2-core python3-pyatspi dbus)
# The desktops the e2e cases try the launcher on (make test): other window managers than
# openbox, and a Wayland compositor that runs X programs through Xwayland.
desktops=(fluxbox icewm i3-wm weston xwayland)
# make disc: the Linux build and the image (`make windows` installs what Veltrix.exe needs).
disc=(cmake make g++ libgtest-dev libx11-dev libxft-dev libxext-dev libxrandr-dev libxinerama-dev
      xorriso)

case $what in
  linux) wanted=("${linux[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  fuzz) wanted=("${fuzz[@]}") ;;
  disc) wanted=("${disc[@]}") ;;
  a11y) wanted=("${a11y[@]}") ;;
  desktops) wanted=("${desktops[@]}") ;;
  all) wanted=("${linux[@]}" "${a11y[@]}" "${desktops[@]}" "${windows[@]}" "${fuzz[@]}") ;;
  *) echo "usage: $0 [linux|windows|fuzz|disc|a11y|desktops|all]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || "${sudo[@]}" dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
