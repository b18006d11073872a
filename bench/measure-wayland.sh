#!/usr/bin/env bash
# The launcher in its Wayland window against a bare wl_shm client that shows the same frame
# (floor_wayland.c), side by side in one run, on sway in a private Xvfb (its X11 backend, so that
# XTest there moves the seat's pointer; run as the unprivileged user veltrix-e2e when started as
# root, as sway refuses root).
#
#   bench/measure-wayland.sh PREVIEW "SCALE..." VELTRIX...
#
# PREVIEW (build/linux/veltrix-preview) renders each integer scale's frame and pointer-over
# frames. ROUNDS interleaved rounds (3 unless set) of 5 starts each and of hovers over all five
# buttons in 4 rounds. Prints per scale and program the median start, first and later hover and
# peak memory (VmHWM), each with its ratio to the floor's. Needs libx11-dev, libxtst-dev,
# libwayland-dev, wayland-protocols, sway and xvfb.
set -eu
here=$(dirname "$(readlink -f "$0")")
[ $# -ge 3 ] || { echo "usage: $0 PREVIEW \"SCALE...\" VELTRIX..." >&2; exit 2; }
preview=$1 scales=$2
shift 2
rounds=${ROUNDS:-3}
buttons="BmpBtn1 BmpBtn5 BmpBtn2 BmpBtn3 BmpBtn4"
width=2560 height=1600
out=$(mktemp -d /tmp/measure-wayland.XXXXXX)
chmod 711 "$out"
xdg=$(wayland-scanner --version >/dev/null 2>&1 && pkg-config --variable=pkgdatadir wayland-protocols)
wayland-scanner client-header "$xdg/stable/xdg-shell/xdg-shell.xml" "$out/xdg-shell-client-protocol.h"
wayland-scanner private-code "$xdg/stable/xdg-shell/xdg-shell.xml" "$out/xdg-shell-protocol.c"
gcc -O2 -I"$out" -o "$out/floor" "$here/floor_wayland.c" "$out/xdg-shell-protocol.c" -lwayland-client
gcc -O2 -o "$out/observe" "$here/observe.c" -lX11 -lXtst
for scale in $scales; do
  mkdir -p "$out/$scale"
  "$preview" "$out/$scale/frame.bmp" --scale "$scale" >/dev/null
  for b in $buttons; do "$preview" "$out/$scale/over-$b.bmp" --scale "$scale" --hover "$b" >/dev/null; done
done

# A private Xvfb on a display in :700-:999 that no other server holds.
n=$(( $$ % 300 + 700 ))
for _ in $(seq 300); do [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break; n=$(( (n - 699) % 300 + 700 )); done
Xvfb ":$n" -screen 0 ${width}x${height}x24 -nolisten tcp -noreset >/dev/null 2>&1 & xpid=$!
trap 'kill ${spid:-} $xpid 2>/dev/null; rm -rf "$out"' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
export DISPLAY=:$n

# sway at SCALE, its output the whole screen; sets spid, WAYLAND_DISPLAY and XDG_RUNTIME_DIR.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  id veltrix-e2e >/dev/null 2>&1 || useradd --system --user-group --no-create-home \
    --home-dir /nonexistent --shell /usr/sbin/nologin veltrix-e2e
  as_user=(setpriv --reuid=veltrix-e2e --regid=veltrix-e2e --clear-groups)
fi
start_sway() {
  local runtime="$out/runtime-$1"
  mkdir -m 700 "$runtime"
  printf 'output * resolution %sx%s scale %s\ndefault_floating_border none\nxwayland disable\n' \
    "$width" "$height" "$1" > "$runtime/config"
  [ ${#as_user[@]} -eq 0 ] || chown -R veltrix-e2e:veltrix-e2e "$runtime"
  env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 \
    "${as_user[@]}" sway --config "$runtime/config" >"$out/sway-$1.log" 2>&1 & spid=$!
  for _ in $(seq 100); do ls "$runtime"/wayland-[0-9] >/dev/null 2>&1 && break; sleep 0.1; done
  export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$(basename "$(ls -d "$runtime"/wayland-[0-9] | head -n 1)")
}

for scale in $scales; do
  start_sway "$scale"
  # sway centres a floating window in its units: the frame's place in pixels.
  frame_w=$(( $(od -An -t d4 -j 18 -N 4 "$out/$scale/frame.bmp") / scale ))
  frame_h=$(( $(od -An -t d4 -j 22 -N 4 "$out/$scale/frame.bmp") / scale ))
  [ "$frame_h" -lt 0 ] && frame_h=$(( -frame_h ))
  export OBSERVE_AT=$(( (width / scale - frame_w) / 2 * scale )),$(( (height / scale - frame_h) / 2 * scale ))
  over=(); for b in $buttons; do over+=("$out/$scale/over-$b.bmp"); done
  for round in $(seq "$rounds"); do
    for who in floor "$@"; do
      cmd=("$who"); [ "$who" = floor ] && cmd=("$out/floor" "$scale" "$out/$scale/frame.bmp" "${over[@]}")
      echo "$scale $who $("$out/observe" start 5 "$out/$scale/frame.bmp" -- "${cmd[@]}")"
      echo "$scale $who $("$out/observe" hover 4 "$out/$scale/frame.bmp" "${over[@]}" -- "${cmd[@]}")"
    done
  done
  kill "$spid"; wait "$spid" 2>/dev/null || true
done | tee "$out/lines"
awk '
function median(list,   v, n, i, j, x) { n = split(list, v, ","); if (!n) return 0
  for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j > 0 && v[j] + 0 > x + 0; j--) v[j + 1] = v[j]; v[j + 1] = x }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
{ key = $1 SUBSEP $2; if (!(key in seen)) { seen[key] = 1; order[++k] = key }
  for (i = 3; i <= NF; i++) {
    if ($i ~ /^(start|hover_first|hover_later)$/ && $(i + 1) ~ /^all=/) {
      x = substr($(i + 1), 5); s[key, $i] = s[key, $i] (s[key, $i] == "" ? "" : ",") x }
    if ($i ~ /^peak_rss_kb=/) s[key, "rss"] = s[key, "rss"] (s[key, "rss"] == "" ? "" : ",") substr($i, 13) } }
function ratio(a, b) { return b ? sprintf("%.2f", a / b) : "-" }
END { printf "%-5s %-40s %9s %6s %10s %6s %10s %6s %9s %6s\n", "scale", "program", "start ms", "/floor",
        "1st hover", "/floor", "hover ms", "/floor", "peak kB", "/floor"
  for (i = 1; i <= k; i++) { split(order[i], p, SUBSEP); f = p[1] SUBSEP "floor"
    st = median(s[order[i], "start"]); hf = median(s[order[i], "hover_first"])
    hl = median(s[order[i], "hover_later"]); r = median(s[order[i], "rss"])
    printf "%-5s %-40s %9.2f %6s %10.2f %6s %10.2f %6s %9d %6s\n", p[1], p[2], st, ratio(st, median(s[f, "start"])),
      hf, ratio(hf, median(s[f, "hover_first"])), hl, ratio(hl, median(s[f, "hover_later"])), r, ratio(r, median(s[f, "rss"])) } }
' "$out/lines"
