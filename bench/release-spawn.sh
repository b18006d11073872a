#!/usr/bin/env bash
# A button's release to its program's start, side by side with a bare posix_spawn, in one run
# under a private Xvfb:
#
#   bench/release-spawn.sh PREVIEW VELTRIX...
#
# Each VELTRIX is copied into a folder of its own beside a program at BmpBtn1's path (stamp.c);
# release.c presses and releases BmpBtn1 and times the release sent to the program's first
# instruction, and the same for a bare Xlib window that calls posix_spawn on the release
# (release.c floor). ROUNDS interleaved rounds (3 unless set) of 10 releases each. Prints the
# median per program and its ratio to the floor's. Needs libx11-dev, libxtst-dev, xvfb.
set -eu
here=$(dirname "$(readlink -f "$0")")
. "$here/screen.sh" "$1" 96 "${@:2}"
shift
out=$(mktemp -d /tmp/release-spawn.XXXXXX)
trap 'kill ${xpid:-} 2>/dev/null; rm -rf "$out"' EXIT
gcc -O2 -o "$out/release" "$here/release.c" -lX11 -lXtst
gcc -O2 -static -o "$out/stamp" "$here/stamp.c"
i=0
for bin in "$@"; do
  mkdir -p "$out/$i/Tovarin Navigator"
  cp "$bin" "$out/$i/veltrix"
  cp "$out/stamp" "$out/$i/Tovarin Navigator/Tovarin-Nav.exe"
  i=$((i + 1))
done
start_xvfb
export NO_AT_BRIDGE=1 STAMP_FILE=$out/stamps
echo "Xft.dpi: 96" | xrdb -override
for round in $(seq "$rounds"); do
  echo "floor $("$out/release" measure 10 300 200 -- "$out/release" floor "$out/stamp")"
  i=0
  for bin in "$@"; do
    # BmpBtn1's middle, in the window at 96 dpi
    echo "$bin $("$out/release" measure 10 119 209 -- "$out/$i/veltrix")"
    i=$((i + 1))
  done
done | tee "$out/lines"
awk "$MEDIAN_AWK"'
{ if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 }
  if ($3 ~ /^all=/) s[$1] = s[$1] (s[$1] == "" ? "" : ",") substr($3, 5) }
END { printf "%-40s %12s %8s\n", "program", "release ms", "/floor"; f = median(s["floor"])
  for (i = 1; i <= k; i++) { m = median(s[order[i]]); printf "%-40s %12.3f %8.2f\n", order[i], m, f ? m / f : 0 } }
' "$out/lines"
