#!/usr/bin/env bash
# Veltrix.exe under Wine at screens of other scales, side by side with floor_win32.c showing the
# same frame and pointer-over pictures, in one run under a private Xvfb and a private Wine prefix
# whose wineserver and desktop are kept warm.
#
#   bench/measure-wine.sh PREVIEW "DPI..." VELTRIX.EXE...
#
# PREVIEW (build/linux/veltrix-preview) renders each scale's frame and pointer-over frames, which
# the floor shows and observe.c waits for. The scale is the prefix's LogPixels, set before each
# scale's runs. Each VELTRIX.EXE (say a build from before a change and one from after) is measured
# in the same rounds: ROUNDS interleaved rounds (3 unless set) of 5 starts, and hovers over all
# five buttons in 4 rounds, the first apart from the later ones. Prints per scale and program the
# median start, first and later hover and peak RSS, and their ratios to the floor's.
# Needs wine, wine32:i386, gcc-mingw-w64-i686, libx11-dev, libxtst-dev, xvfb, x11-xserver-utils.
set -eu
here=$(dirname "$(readlink -f "$0")")
. "$here/screen.sh"
shift 2
out=$(mktemp -d /tmp/measure-wine.XXXXXX)
gcc -O2 -o "$out/observe" "$here/observe.c" -lX11 -lXtst
i686-w64-mingw32-gcc -O2 -s -mwindows -o "$out/floor_win32.exe" "$here/floor_win32.c"
render_frames "$out"
# Each launcher in a folder of its own, under the name it is given on the disc.
exes=()
for i in $(seq $#); do
  mkdir -p "$out/exe$i"
  cp "${!i}" "$out/exe$i/Veltrix.exe"
  exes+=("$out/exe$i/Veltrix.exe")
done
export WINEPREFIX=$out/prefix WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
spid= hpid=
# wineserver -k ends what runs in this prefix only (and its server), then the server and Xvfb go.
trap 'set +e; [ -n "$hpid" ] && kill $hpid; [ -n "$spid" ] && { wineserver -k; wait $spid; }
      kill ${xpid:-} 2>/dev/null; wait; rm -rf "$out"' EXIT
start_xvfb
wineboot -i >/dev/null 2>&1
wineserver -w
# Debian's wineserver wrapper says -p0 (end with the last program); -p keeps it, and with it
# services.exe and the rest, for the whole run. Foreground (-f) so that its pid is ours to wait for.
wineserver -f -p & spid=$!
wine "$out/floor_win32.exe" hold & hpid=$!
win=$(winepath -w "$out")
for round in $(seq "$rounds"); do
  for dpi in $dpis; do
    # The screen's scale as Wine's configuration sets it; each program reads it as it starts.
    for key in 'HKCU\Control Panel\Desktop' \
               'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
      wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    done
    echo "Xft.dpi: $dpi" | xrdb -override
    frame=$out/$dpi/frame.bmp over=()
    for b in $buttons; do over+=("$out/$dpi/over-$b.bmp"); done
    floor=(wine "$out/floor_win32.exe" "$win\\$dpi\\frame.bmp")
    for b in $buttons; do floor+=("$win\\$dpi\\over-$b.bmp"); done
    # The first start of a round's scale is not counted: it warms what the scale's runs share.
    "$out/observe" start 1 "$frame" -- "${floor[@]}" >/dev/null || true
    echo "$dpi floor $("$out/observe" start 5 "$frame" -- "${floor[@]}")"
    echo "$dpi floor $("$out/observe" hover 4 "$frame" "${over[@]}" -- "${floor[@]}")"
    for i in $(seq $#); do
      exe=${exes[i - 1]}
      "$out/observe" start 1 "$frame" -- wine "$exe" >/dev/null || true
      echo "$dpi ${!i} $("$out/observe" start 5 "$frame" -- wine "$exe")"
      echo "$dpi ${!i} $("$out/observe" hover 4 "$frame" "${over[@]}" -- wine "$exe")"
    done
  done
done | tee "$out/lines"
awk "$MEDIAN_AWK"'
function add(key, what, x) { s[key, what] = s[key, what] (s[key, what] == "" ? "" : ",") x }
function ratio(a, b) { return a && b ? sprintf("%.2f", a / b) : "-" }
{ key = $1 SUBSEP $2; if (!(key in seen)) { seen[key] = 1; order[++k] = key }
  for (i = 3; i <= NF; i++)
    if ($i ~ /^peak_rss_kb=/) add(key, "rss", substr($i, 13))
    else if ($i ~ /^(start|hover_first|hover_later)$/ && $(i + 1) ~ /^all=/) add(key, $i, substr($(i + 1), 5)) }
END { printf "%-5s %-32s %9s %6s %9s %6s %9s %6s %9s %6s\n", "dpi", "program", "start ms", "/floor",
        "1st hover", "/floor", "later", "/floor", "peak kB", "/floor"
  for (i = 1; i <= k; i++) { split(order[i], p, SUBSEP); f = p[1] SUBSEP "floor"
    st = median(s[order[i], "start"]); hf = median(s[order[i], "hover_first"])
    hl = median(s[order[i], "hover_later"]); rss = median(s[order[i], "rss"])
    printf "%-5s %-32s %9.2f %6s %9.2f %6s %9.2f %6s %9d %6s\n", p[1], p[2],
      st, ratio(st, median(s[f, "start"])), hf, ratio(hf, median(s[f, "hover_first"])),
      hl, ratio(hl, median(s[f, "hover_later"])), rss, ratio(rss, median(s[f, "rss"])) } }
' "$out/lines"
