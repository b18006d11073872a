#!/usr/bin/env bash
# An author's layout at a screen's scale: the launcher's start and peak memory with the layout's
# pack beside it, side by side with the floor (bench/floor.c) showing the same frame, in one run
# under a private Xvfb.
#
#   bench/measure-layout.sh BUILD "DPI..." LAYOUT_DIR|--buttons N VELTRIX...
#
# BUILD is the build folder with layout-check and veltrix-preview. --buttons N makes a layout of
# N of the launcher's own buttons, ten to a column, its pictures the launcher's (twins and all).
# Each VELTRIX runs from a folder of its own with the layout's Veltrix.dat. ROUNDS rounds (3
# unless set) of 5 starts each, and of one start whose pointer then comes onto the first button
# (the floor shows no pointer-over picture: that start only tells its memory). Prints per scale
# and program the median start and the median peak resident memory after the pointer's move,
# and their ratios to the floor's.
set -eu
here=$(dirname "$(readlink -f "$0")")
build=$(readlink -f "$1") dpis=$2 layout=$3
shift 3
if [ "$layout" = --buttons ]; then count=$1; shift; fi
rounds=${ROUNDS:-3}
out=$(mktemp -d /tmp/measure-layout.XXXXXX)
trap 'kill ${xpid:-} 2>/dev/null; rm -rf "$out"' EXIT
gcc -O2 -o "$out/observe" "$here/observe.c" -lX11 -lXtst
gcc -O2 -o "$out/floor" "$here/floor.c" -lX11

if [ -n "${count:-}" ]; then
  layout=$out/layout
  mkdir -p "$layout"
  ln -s "$(readlink -f "$here/../resources/pictures")" "$layout/pictures"
  {
    echo "object Form1: TForm1"
    echo "  Caption = 'Buttons'"
    echo "  AutoSize = True"
    for i in $(seq 0 $((count - 1))); do
      n=$((i % 5 + 1))
      echo "  object Button$i: TBmpBtn"
      echo "    Left = $((i / 10 * 240))"
      echo "    Top = $((i % 10 * 62))"
      echo "    Width = 237"
      echo "    Height = 60"
      for state in normal moveon press; do
        case $state in normal) p=bmpNormal ;; moveon) p=bmpMoveOn ;; press) p=bmpPress ;; esac
        echo "    $p = 'pictures/BmpBtn$n-$state.bmp'"
      done
      echo "    FuncId = ssExitAp"
      echo "  end"
    done
    echo "end"
  } >"$layout/Main.dfm"
fi
"$build/layout-check" --pack "$out/Veltrix.dat" "$layout/Main.dfm"
echo "Veltrix.dat: $(stat -c %s "$out/Veltrix.dat") bytes"
programs=()
for bin in "$@"; do
  folder=$out/program${#programs[@]}
  mkdir -p "$folder"
  cp "$bin" "$folder/veltrix"
  cp "$out/Veltrix.dat" "$folder/"
  programs+=("$folder/veltrix")
done

. "$here/screen.sh" "$build/veltrix-preview" "$dpis" "${programs[@]}"
first=$("$build/layout-check" --list "$layout/Main.dfm" 2>/dev/null |
  python3 -B -c 'import json, sys; print(json.load(sys.stdin)["buttons"][0]["name"])')
for dpi in $dpis; do
  mkdir -p "$out/$dpi"
  "$build/veltrix-preview" --layout "$layout" "$out/$dpi/frame.bmp" --scale "$(scale_of "$dpi")"
  "$build/veltrix-preview" --layout "$layout" "$out/$dpi/over.bmp" --scale "$(scale_of "$dpi")" \
    --hover "$first"
done
start_xvfb
for round in $(seq "$rounds"); do
  for dpi in $dpis; do
    echo "Xft.dpi: $dpi" | xrdb -override
    frame=$out/$dpi/frame.bmp
    echo "$dpi floor $("$out/observe" start 5 "$frame" -- "$out/floor" "$frame")"
    echo "$dpi floor $("$out/observe" hover 1 "$frame" "$out/$dpi/over.bmp" -- "$out/floor" "$frame")"
    for program in "${programs[@]}"; do
      name=$(basename "$(dirname "$program")")
      echo "$dpi $name $("$out/observe" start 5 "$frame" -- "$program")"
      echo "$dpi $name $("$out/observe" hover 1 "$frame" "$out/$dpi/over.bmp" -- "$program")"
    done
  done
done | tee "$out/lines"
awk "$MEDIAN_AWK"'
{ key = $1 SUBSEP $2; if (!(key in seen)) { seen[key] = 1; order[++k] = key }
  for (i = 3; i <= NF; i++) {
    if ($i ~ /^start$/ && $(i + 1) ~ /^all=/) s[key] = s[key] (s[key] == "" ? "" : ",") substr($(i + 1), 5)
    if ($i ~ /^peak_rss_kb=/) r[key] = r[key] (r[key] == "" ? "" : ",") substr($i, 13) } }
END { printf "%-5s %-10s %10s %8s %12s %8s\n", "dpi", "program", "start ms", "/floor", "peak KB", "/floor"
  for (i = 1; i <= k; i++) { split(order[i], p, SUBSEP); f = p[1] SUBSEP "floor"
    st = median(s[order[i]]); fs = median(s[f]); rs = median(r[order[i]]); fr = median(r[f])
    printf "%-5s %-10s %10.1f %8.2f %12d %8.2f\n", p[1], p[2], st, fs ? st / fs : 0, rs, fr ? rs / fr : 0 } }' "$out/lines"
