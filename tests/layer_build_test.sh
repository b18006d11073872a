#!/usr/bin/env bash
# Code that includes a header of a layer above its own does not build: a backend cannot include
# the launcher or the button, the core neither (nor a backend), the button not the launcher, the
# desktop's services not a backend. And no window system's header is included where none
# belongs: in the core, the button, the launcher, the POSIX and the desktop's services.
# Usage: layer_build_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$work" -xf -
cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF >/dev/null

# file that gets the include | the header it reaches for | the target that must then fail
cases=(
  "backends/headless/HeadlessBackend.cpp|launcher/Main.h|veltrix_headless"
  "backends/headless/HeadlessBackend.cpp|controls/BmpBtn.h|veltrix_headless"
  "vcl/Forms.cpp|launcher/Veltrix.h|veltrix_core"
  "vcl/Controls.cpp|controls/BmpBtn.h|veltrix_core"
  "vcl/Forms.cpp|backends/headless/HeadlessBackend.h|veltrix_core"
  "vcl/Forms.cpp|backends/posix/PosixPaths.h|veltrix_core"
  "vcl/Forms.cpp|backends/desktop/DesktopFont.h|veltrix_core"
  "controls/BmpBtn.cpp|launcher/Main.h|veltrix_controls"
)
targets=$(cmake --build "$work/build" --target help | sed 's/^\.\.\. //')
if grep -q '^veltrix_x11' <<<"$targets"; then
  cases+=("backends/x11/X11Backend.cpp|launcher/Veltrix.h|veltrix_x11"
          "vcl/Forms.cpp|backends/x11/X11Backend.h|veltrix_core"
          "backends/desktop/DesktopFont.cpp|backends/x11/X11Backend.h|veltrix_desktop")
fi

for case in "${cases[@]}"; do
  IFS='|' read -r file header target <<<"$case"
  # Builds as it is, so what fails below is the planted include alone.
  if ! cmake --build "$work/build" --target "$target" -j 8 >"$work/log" 2>&1; then
    echo "$target does not build even before the change"
    tail -20 "$work/log"
    exit 1
  fi
  cp "$work/$file" "$work/saved"
  sed -i "1i #include \"$header\"" "$work/$file"
  if cmake --build "$work/build" --target "$target" -j 8 >"$work/log" 2>&1; then
    echo "$target built with $file including $header"
    exit 1
  fi
  if ! grep -qF "$header: No such file or directory" "$work/log"; then
    echo "$target failed, but not for want of $header:"
    tail -20 "$work/log"
    exit 1
  fi
  cp "$work/saved" "$work/$file"
  echo "refused: $file including $header ($target)"
done

# A window system's headers are on the system's include path, so the build alone cannot refuse
# them: the includes are read instead.
portable=(vcl controls launcher backends/posix backends/desktop)
window_system='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](X11/|xcb/|wayland-|windows\.h|gdk/|gtk/|EGL/)'
window_system_includes() {
  (cd "$1" && grep -rnE --include='*.h' --include='*.cpp' "$window_system" "${portable[@]}" 2>/dev/null) || true
}
found=$(window_system_includes "$work")
if [ -n "$found" ]; then
  echo "a window system's header where none belongs:"
  echo "$found"
  exit 1
fi
for planted in "backends/desktop/BusConnection.cpp|X11/Xlib.h" "backends/posix/PosixPaths.cpp|wayland-client.h" \
               "vcl/Forms.cpp|windows.h"; do
  IFS='|' read -r file header <<<"$planted"
  cp "$work/$file" "$work/saved"
  sed -i "1i #include <$header>" "$work/$file"
  if ! window_system_includes "$work" | grep -qF "$file:1:"; then
    echo "$file including <$header> was not found"
    exit 1
  fi
  cp "$work/saved" "$work/$file"
  echo "refused: $file including <$header>"
done
