#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Usage: scripts/install-deps.sh [linux|windows|arm64|fuzz|disc|a11y|desktops|all]
set -euo pipefail

what=${1:-all}
# xdg-utils opens the file browser for "Browse the CD"; x11-xserver-utils (xrandr) sets up the
# tests' monitors; fluxbox is the second window manager the message box is tried under;
# debootstrap makes the older Debian the disc's launcher is tried in; lz4 packs the pictures;
# python3-gi and gir1.2-gdkpixbuf-2.0 read the disc's icon as GNOME does; the rest build and test.
linux=(cmake make g++ libgtest-dev libbenchmark-dev libx11-dev libfontconfig-dev libfreetype-dev libxext-dev zlib1g-dev x11proto-dev lz4
       fonts-dejavu-core xdg-utils python3 xvfb xdotool openbox fluxbox x11-utils
       x11-xserver-utils imagemagick wmctrl xorriso debootstrap python3-gi gir1.2-gdkpixbuf-2.0
       libwayland-dev wayland-protocols libxkbcommon-dev)
# The host compiler builds the layout checker, which runs on this machine during the build;
# osslsigncode and openssl sign the launcher in the tests with a certificate they make.
windows=(cmake make g++ lz4 g++-mingw-w64-i686 libz-mingw-w64-dev wine wine32:i386 python3 xvfb xdotool x11-utils imagemagick
         file icoutils xorriso openbox osslsigncode openssl)
# The Linux launcher for 64-bit ARM: the cross compiler, the arm64 X libraries beside the build
# machine's (multiarch: the same versions of both), qemu-user to run it, and the build
# machine's X libraries and compiler for the launcher its test compares it with.
arm64=(cmake make g++ lz4 libwayland-dev wayland-protocols libxkbcommon-dev g++-aarch64-linux-gnu libx11-dev:arm64 libxext-dev:arm64
       zlib1g-dev:arm64 x11proto-dev libx11-dev libfontconfig-dev libfreetype-dev libxext-dev zlib1g-dev qemu-user-static fonts-dejavu-core python3 xvfb
       xdotool openbox imagemagick xorriso)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtimes.
fuzz=(cmake make lz4 clang-14 libfuzzer-14-dev libclang-rt-14-dev)
# The screen reader tests (make test): the ATK bridge's headers, with which the X11 program is
# built to offer its tree, the accessibility bus, pyatspi, and Orca with speech-dispatcher,
# whose speech the tests write to a file. `make run` needs none of them.
a11y=(pkg-config libatk-bridge2.0-dev at-spi2-core python3-pyatspi dbus orca speech-dispatcher)
# The desktops the e2e cases try the launcher on (make test) besides openbox and fluxbox (in
# linux): other window managers, and the Wayland compositors (weston, sway with grim for its
# screenshots) that run the launcher's own window and X programs through Xwayland.
desktops=(icewm i3-wm weston xwayland sway grim)
# make disc: the Linux build and the image, and osslsigncode, which signs Veltrix.exe where the
# author asks (`make windows` installs what Veltrix.exe needs, `make arm64` what the arm64
# launcher needs).
disc=(cmake make g++ libgtest-dev libx11-dev libfontconfig-dev libfreetype-dev libxext-dev zlib1g-dev x11proto-dev lz4
      xorriso osslsigncode libwayland-dev wayland-protocols libxkbcommon-dev)

case $what in
  linux) wanted=("${linux[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  arm64) wanted=("${arm64[@]}") ;;
  fuzz) wanted=("${fuzz[@]}") ;;
  disc) wanted=("${disc[@]}") ;;
  a11y) wanted=("${a11y[@]}") ;;
  desktops) wanted=("${desktops[@]}") ;;
  all) wanted=("${linux[@]}" "${a11y[@]}" "${desktops[@]}" "${windows[@]}" "${arm64[@]}" "${fuzz[@]}") ;;
  *) echo "usage: $0 [linux|windows|arm64|fuzz|disc|a11y|desktops|all]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
for arch in i386 arm64; do
  if printf '%s\n' "${missing[@]}" | grep -q ":$arch\$"; then
    dpkg --print-foreign-architectures | grep -qx $arch || "${sudo[@]}" dpkg --add-architecture $arch
  fi
done
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
