#!/usr/bin/env bash
# Draws the second layout's pictures and icon with ImageMagick 6: a backdrop with no double-size
# twin (the launcher resamples it), six buttons with theirs, and an icon of its own. The drawn
# files are committed; rerun this after changing one. Output is deterministic.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/pictures/2x"

# 24-bit bottom-up BI_RGB bitmap at 2834 pixels per metre.
save_bmp() { convert "$1" -alpha off -type TrueColor -units PixelsPerCentimeter -density 28.34 "BMP3:$2"; }

# The backdrop: a sea-green field with the title, at 1x only.
convert -size 300x180 gradient:'#0b3d2e'-'#3f9b7a' -font "$font" -pointsize 18 -fill '#f4efd8' \
  -gravity north -annotate +0+14 'Atlas Maps' "$work/backdrop.png"
save_bmp "$work/backdrop.png" "$here/pictures/backdrop.bmp"

# button NAME LABEL: its three pictures (normal, pointer over, pressed) at scale 1 and 2.
button() {
  local name=$1 label=$2 scale state fill ink out
  for scale in 1 2; do
    out="$here/pictures"; (( scale == 1 )) || out="$here/pictures/2x"
    for state in normal moveon press; do
      case $state in
        normal) fill='#d9cfa6' ink='#1d2b24' ;;
        moveon) fill='#f2e6b3' ink='#0b3d2e' ;;
        press) fill='#8c7d4a' ink='#fbf6e2' ;;
      esac
      convert -size $((112 * scale))x$((24 * scale)) "xc:$fill" \
        -fill none -stroke "$ink" -strokewidth "$scale" \
        -draw "rectangle $((scale - 1)),$((scale - 1)) $((112 * scale - scale)),$((24 * scale - scale))" \
        -stroke none -fill "$ink" -font "$font" -pointsize $((10 * scale)) -gravity center \
        -annotate +0+0 "$label" "$work/b.png"
      save_bmp "$work/b.png" "$out/$name-$state.bmp"
    done
  done
}
button Setup 'Install Atlas'
button Maps 'Install maps'
button Manual 'Manual'
button Browse 'Browse the disc'
button ReadMe 'Read me'
button Leave 'Exit'

# The icon: a compass rose on green, every size the shell shows.
convert -size 256x256 xc:none -fill '#0b3d2e' -draw 'circle 128,128 128,8' \
  -fill '#f4efd8' -draw 'polygon 128,24 150,128 128,232 106,128' \
  -fill '#d9cfa6' -draw 'polygon 24,128 128,106 232,128 128,150' "$work/icon.png"
# The sizes to 64 as bitmaps, which every Windows reads; 256 as a PNG, as the shell keeps it.
convert "$work/icon.png" -define icon:auto-resize=64,48,40,32,24,20,16 "$work/small.ico"
convert "$work/icon.png" -define png:exclude-chunks=date,time "PNG32:$work/256.png"
python3 -B - "$work/small.ico" "$work/256.png" "$here/atlas.ico" <<'PY'
import struct, sys
small, png = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
count = struct.unpack("<H", small[4:6])[0]
entries = [list(struct.unpack("<BBBBHHII", small[6 + 16 * i:22 + 16 * i])) for i in range(count)]
for e in entries:
    e[7] += 16  # one more directory entry before the images
entries.append([0, 0, 0, 0, 1, 32, len(png), len(small) + 16])
out = struct.pack("<HHH", 0, 1, count + 1)
out += b"".join(struct.pack("<BBBBHHII", *e) for e in entries)
open(sys.argv[3], "wb").write(out + small[6 + 16 * count:] + png)
PY
