#!/usr/bin/env bash
# The launcher's start and first hover at screens of other scales, side by side with a floor that
# shows the same frame at the same size, in one run under a private Xvfb.
#
#   bench/measure-scale.sh PREVIEW "DPI..." VELTRIX...
#
# PREVIEW (build/linux/veltrix-preview) renders each scale's frame and pointer-over frames, which
# floor.c shows and observe.c waits for. Each VELTRIX (say a build from before a change and one
# from after) is measured in the same rounds. ROUNDS interleaved rounds (3 unless set) of 5 starts
# each, and hovers over all five buttons in 4 rounds, the first apart from the later ones.
# Prints per scale and program the median start and its ratio to the floor's, the median first
# and later hover and their ratio, and the peak resident memory (the launcher's after its hovers,
# the floor's at its frame) and its ratio to the floor's. Needs libx11-dev, libxtst-dev, xvfb,
# x11-xserver-utils.
set -eu
here=$(dirname "$(readlink -f "$0")")
. "$here/screen.sh"
shift 2
out=$(mktemp -d /tmp/measure-scale.XXXXXX)
gcc -O2 -o "$out/observe" "$here/observe.c" -lX11 -lXtst
gcc -O2 -o "$out/floor" "$here/floor.c" -lX11
render_frames "$out"
trap 'kill ${xpid:-} 2>/dev/null; rm -rf "$out"' EXIT
start_xvfb
for round in $(seq "$rounds"); do
  for dpi in $dpis; do
    echo "Xft.dpi: $dpi" | xrdb -override
    echo "$dpi floor $("$out/observe" start 5 "$out/$dpi/frame.bmp" -- "$out/floor" "$out/$dpi/frame.bmp")"
    for bin in "$@"; do
      echo "$dpi $bin $("$out/observe" start 5 "$out/$dpi/frame.bmp" -- "$bin")"
      over=(); for b in $buttons; do over+=("$out/$dpi/over-$b.bmp"); done
      [ "$round" = 1 ] && echo "$dpi $bin $("$out/observe" hover 4 "$out/$dpi/frame.bmp" "${over[@]}" -- "$bin")"
    done
  done
done | tee "$out/lines"
awk "$MEDIAN_AWK"'
{ key = $1 SUBSEP $2; if (!(key in seen)) { seen[key] = 1; order[++k] = key }
  for (i = 3; i < NF; i++) if ($i ~ /^(start|hover_first|hover_later)$/ && $(i + 1) ~ /^all=/) {
    x = substr($(i + 1), 5); s[key, $i] = s[key, $i] (s[key, $i] == "" ? "" : ",") x }
  for (i = 3; i <= NF; i++) if ($i ~ /^(start_)?peak_rss_kb=/) { x = substr($i, index($i, "=") + 1) + 0; if (x > peak[key]) peak[key] = x } }
END { printf "%-5s %-40s %10s %8s %12s %12s %8s %9s %7s\n", "dpi", "program", "start ms", "/floor", "1st hover", "later hover", "1st/later", "peak kB", "/floor"
  for (i = 1; i <= k; i++) { split(order[i], p, SUBSEP); st = median(s[order[i], "start"])
    f = median(s[p[1] SUBSEP "floor", "start"]); hf = median(s[order[i], "hover_first"]); hl = median(s[order[i], "hover_later"])
    pf = peak[p[1] SUBSEP "floor"]
    printf "%-5s %-40s %10.2f %8.2f %12s %12s %8s %9d %7.2f\n", p[1], p[2], st, f ? st / f : 0,
      hl ? sprintf("%.2f", hf) : "-", hl ? sprintf("%.2f", hl) : "-", hl ? sprintf("%.2f", hf / hl) : "-",
      peak[order[i]], pf ? peak[order[i]] / pf : 0 } }
' "$out/lines"
