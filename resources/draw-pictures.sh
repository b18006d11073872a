#!/usr/bin/env bash
# Draws the launcher's pictures and icon with ImageMagick 6.
# The drawn files are committed, so a build never needs this script;
# rerun it after changing a picture. Output is deterministic.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
icon="$here/veltrix.ico"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fonts=/usr/share/fonts/truetype/dejavu
bold="$fonts/DejaVuSans-Bold.ttf"

# The scale being drawn: S times the size, every coordinate, length and point size times S, so
# that pictures/2x/ is the same drawing as pictures/ at twice the resolution, never an upscale.
# Shapes drawn with -draw take S through an affine prefix (pixel centres map from x to
# S*x + (S-1)/2), which also scales their strokes; sizes, blurs, text and offsets use s().
set_scale() {
  S=$1
  if (( S == 1 )); then
    A=''
    pictures="$here/pictures"
  else
    A="affine $S,0,0,$S,$(( S - 1 )).5,$(( S - 1 )).5 "
    pictures="$here/pictures/${S}x"
  fi
  mkdir -p "$pictures"
}
s() { echo $(( $1 * S )); }

# 24-bit bottom-up BI_RGB bitmap at 2834 pixels per metre.
save_bmp() {
  convert "$1" -alpha off -type TrueColor \
    -units PixelsPerCentimeter -density 28.34 "BMP3:$2"
}

# Largest point size (at most 17) at which a label stays within 212 px.
fitting_size() {
  local text="$1" size
  for size in 17 16 15 14 13 12 11; do
    if (( $(convert -font "$bold" -pointsize "$size" label:"$text" -format %w info:) <= 212 )); then
      echo "$size"
      return
    fi
  done
  echo 11
}

# ---- Backdrop: a satellite above the Earth --------------------------------

draw_backdrop() {
  local sky="$work/sky.png" earth="$work/earth.png" sat="$work/satellite.png"

  # Night sky fading to blue, with a fixed set of stars away from the buttons.
  convert -size "$(s 640)x$(s 480)" gradient:'#01061a'-'#2a64b4' \
    -fill '#ffffff' \
    -draw "${A}circle 300,40 301,40"  -draw "${A}circle 372,96 373.2,96" \
    -draw "${A}circle 455,28 456,28"  -draw "${A}circle 520,70 521.5,70" \
    -draw "${A}circle 610,22 611,22"  -draw "${A}circle 588,128 589,128" \
    -draw "${A}circle 276,150 277,150" -draw "${A}circle 340,222 341,222" \
    -draw "${A}circle 618,232 619.2,232" -draw "${A}circle 560,300 561,300" \
    -draw "${A}circle 292,300 293,300" -draw "${A}circle 420,60 420.8,60" \
    -fill '#ffe9a8' \
    -draw "${A}circle 498,132 499.4,132" -draw "${A}circle 262,92 263,92" \
    "$sky"

  # The Earth: a huge disc whose limb curves across the bottom, lit from
  # above, with a few land masses, thin clouds and a glowing atmosphere.
  convert -size "$(s 640)x$(s 480)" xc:none \
    \( -size "$(s 640)x$(s 130)" gradient:'#58b4f0'-'#0a2c6c' -background none -gravity north -extent "$(s 640)x$(s 130)" \) \
    -gravity south -composite \
    \( -size "$(s 640)x$(s 480)" xc:none -fill '#3e8a4c' \
       -draw "${A}ellipse 330,430 70,22 0,360" -draw "${A}ellipse 520,400 54,16 0,360" \
       -draw "${A}ellipse 610,455 60,30 0,360" -fill '#6a9a52' \
       -draw "${A}ellipse 350,424 30,9 0,360" -channel A -evaluate multiply 0.75 +channel \) \
    -gravity northwest -composite \
    \( -size "$(s 640)x$(s 480)" xc:none -fill 'rgba(255,255,255,0.35)' \
       -draw "${A}ellipse 420,420 80,6 0,360" -draw "${A}ellipse 260,455 60,5 0,360" \
       -draw "${A}ellipse 560,440 40,4 0,360" -blur "0x$(s 3)" \) \
    -composite \
    \( -size "$(s 640)x$(s 480)" xc:black -fill white -draw "${A}circle 520,1000 520,360" \) \
    -alpha off -compose CopyOpacity -composite \
    "$earth"

  # A simple satellite: gold body, dish, two gridded solar wings.
  convert -size "$(s 320)x$(s 180)" xc:none -stroke none \
    -fill '#8c96a8' -draw "${A}rectangle 60,86 260,94" \
    -fill '#173a8c' -stroke '#90b0e8' -strokewidth 1 \
    -draw "${A}rectangle 10,66 120,114" -draw "${A}rectangle 200,66 310,114" \
    -stroke '#5a80d0' \
    -draw "${A}line 37,66 37,114" -draw "${A}line 65,66 65,114" -draw "${A}line 92,66 92,114" \
    -draw "${A}line 227,66 227,114" -draw "${A}line 255,66 255,114" -draw "${A}line 282,66 282,114" \
    -draw "${A}line 10,90 120,90" -draw "${A}line 200,90 310,90" \
    -stroke '#6a4a10' -fill '#d8a83c' -draw "${A}rectangle 136,60 184,120" \
    -fill '#b08428' -draw "${A}rectangle 136,100 184,120" \
    -stroke '#c0c6d0' -strokewidth 2 -draw "${A}line 160,60 160,40" \
    -stroke '#8088a0' -strokewidth 1 -fill '#e8ecf2' -draw "${A}ellipse 160,36 22,8 0,360" \
    -fill '#c0c6d0' -draw "${A}circle 160,30 162,30" \
    -stroke '#c0c6d0' -draw "${A}line 150,120 144,146" -draw "${A}line 170,120 176,146" \
    -background none -rotate -14 \
    "$sat"

  convert "$sky" \
    \( -size "$(s 640)x$(s 480)" xc:none -fill none -stroke '#a8e4ff' -strokewidth 10 \
       -draw "${A}circle 520,1000 520,358" -blur "0x$(s 6)" \) -compose Screen -composite \
    "$earth" -compose Over -composite \
    \( -size "$(s 640)x$(s 480)" xc:none -fill none -stroke 'rgba(190,235,255,0.8)' -strokewidth 2 \
       -draw "${A}circle 520,1000 520,360" -blur "0x$(s 1)" \) -composite \
    "$sat" -gravity northwest -geometry "+$(s 290)+$(s 95)" -composite \
    -stroke none -font "$bold" -pointsize "$(s 46)" -fill 'rgba(255,255,255,0.16)' \
    -annotate "+$(s 252)+$(s 10)" 'Tovarin' \
    -fill none -stroke '#ffffff' -strokewidth 3 -draw "${A}circle 532,451 532,439" \
    -stroke '#ffd633' -strokewidth 2 -draw "${A}ellipse 532,451 19,6 -20 200" \
    -stroke none -fill '#ffffff' -draw "${A}circle 532,451 535,451" \
    -fill '#0a1e46' -pointsize "$(s 19)" -annotate "+$(s 556)+$(s 442)" 'Veltrix' \
    -fill '#ffffff' -annotate "+$(s 555)+$(s 441)" 'Veltrix' \
    "$work/backdrop.png"
  save_bmp "$work/backdrop.png" "$pictures/backdrop.bmp"
}

# ---- Heading plate: the product name ---------------------------------------

draw_heading() {
  convert -size "$(s 237)x$(s 178)" gradient:'#2458b4'-'#0a215e' +antialias \
    -fill '#6f9ae0' -draw "${A}polygon 0,0 236,0 233,3 3,3 3,174 0,177" \
    -fill '#061338' -draw "${A}polygon 236,0 236,177 0,177 3,174 233,174 233,3" \
    -antialias \
    -fill none -stroke 'rgba(160,200,255,0.35)' -strokewidth 2 \
    -draw "${A}ellipse 118,90 104,30 0,360" \
    -stroke none \
    -font "$bold" -gravity center \
    -fill '#04102e' -pointsize "$(s 40)" -annotate "+$(s 2)-$(s 20)" 'Tovarin' \
    -fill '#ffd633' -annotate "+0-$(s 22)" 'Tovarin' \
    -fill '#04102e' -pointsize "$(s 34)" -annotate "+$(s 2)+$(s 28)" 'Navigator' \
    -fill '#ffd633' -annotate "+0+$(s 26)" 'Navigator' \
    "$work/heading.png"
  save_bmp "$work/heading.png" "$pictures/heading.bmp"
}

# ---- Buttons: three states of a bevelled violet plate ----------------------

# plate FILE TOP BOTTOM LIGHT DARK: gradient plate, LIGHT edge top-left and
# DARK edge bottom-right (swap them for a pressed-in look).
plate() {
  convert -size "$(s 237)x$(s 60)" gradient:"$2"-"$3" +antialias \
    -fill "$4" -draw "${A}polygon 0,0 236,0 233,3 3,3 3,56 0,59" \
    -fill "$5" -draw "${A}polygon 236,0 236,59 0,59 3,56 233,56 233,3" \
    "$1"
}

# letter PLATE TEXT DX DY OUT: white lettering with a soft shadow.
letter() {
  local size
  size="$(fitting_size "$2")"
  convert "$1" -font "$bold" -pointsize "$(s "$size")" -gravity center \
    -fill '#1c0a3a' -annotate "+$(s $(( $3 + 1 )))+$(s $(( $4 + 1 )))" "$2" \
    -fill '#ffffff' -annotate "+$(s "$3")+$(s "$4")" "$2" \
    "$5"
}

draw_buttons() {
  plate "$work/normal.png" '#8c5ed0' '#5a2e98' '#c9aaf2' '#2a1052'
  plate "$work/moveon.png" '#b892ee' '#845ac8' '#ecdcff' '#4a2a80'
  plate "$work/press.png"  '#3e1e70' '#57308e' '#1e0a3a' '#9a7ad0'

  local labels=(
    'Install Tovarin Navigator'
    'Install GPS USB Driver'
    'Browse the CD'
    'Exit'
    'Install Tovarin Navigator CE'
  )
  local n text
  for n in 1 2 3 4 5; do
    text="${labels[n - 1]}"
    letter "$work/normal.png" "$text" 0 0 "$work/b.png"
    save_bmp "$work/b.png" "$pictures/BmpBtn$n-normal.bmp"
    letter "$work/moveon.png" "$text" 0 0 "$work/b.png"
    save_bmp "$work/b.png" "$pictures/BmpBtn$n-moveon.bmp"
    letter "$work/press.png" "$text" 2 2 "$work/b.png"
    save_bmp "$work/b.png" "$pictures/BmpBtn$n-press.bmp"
  done
}

# ---- Icon: a globe and satellite on blue, 32 x 32, 16 colours --------------

draw_icon() {
  # The classic 16-colour palette, in index order.
  local palette=(
    '#000000' '#800000' '#008000' '#808000' '#000080' '#800080' '#008080' '#c0c0c0'
    '#808080' '#ff0000' '#00ff00' '#ffff00' '#0000ff' '#ff00ff' '#00ffff' '#ffffff'
  )
  local swatches=() colour
  for colour in "${palette[@]}"; do swatches+=("xc:$colour"); done
  convert -size 1x1 "${swatches[@]}" +append "$work/palette.png"

  convert -size 32x32 xc:'#000080' +antialias \
    -fill '#0000ff' -draw "${A}circle 13,19 13,8" \
    -fill '#008000' -draw "${A}ellipse 9,15 4,3 0,360" -draw "${A}ellipse 16,23 4,4 0,360" \
    -fill '#00ffff' -draw "${A}line 5,15 6,12" \
    -fill '#c0c0c0' -draw "${A}line 16,6 31,6" -draw "${A}line 24,2 24,3" \
    -fill '#00ffff' -draw "${A}rectangle 16,4 20,8" -draw "${A}rectangle 27,4 31,8" \
    -fill '#008080' -draw "${A}line 18,4 18,8" -draw "${A}line 29,4 29,8" \
    -fill '#ffff00' -draw "${A}rectangle 22,4 26,8" -fill '#808000' -draw "${A}line 22,8 26,8" \
    -fill '#ffffff' -draw "${A}point 4,4" -draw "${A}point 9,2" -draw "${A}point 29,13" -draw "${A}point 26,26" \
    +dither -remap "$work/palette.png" -alpha off -depth 8 "$work/icon.ppm"

  python3 - "$work/icon.ppm" "$icon" "${palette[@]}" <<'PY'
import struct, sys

ppm_path, ico_path, *palette = sys.argv[1:]
colours = [tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)) for c in palette]

with open(ppm_path, "rb") as f:
    data = f.read()
fields = data.split(maxsplit=4)  # P6, width, height, maxval, pixels
assert fields[0] == b"P6" and fields[1:4] == [b"32", b"32", b"255"], fields[:4]
pixels = fields[4]
assert len(pixels) == 32 * 32 * 3

def index_of(x, y):
    at = (y * 32 + x) * 3
    return colours.index(tuple(pixels[at:at + 3]))

# XOR bitmap: 4 bits per pixel, bottom row first, 16 bytes a row.
xor = bytearray()
for y in reversed(range(32)):
    for x in range(0, 32, 2):
        xor.append(index_of(x, y) << 4 | index_of(x + 1, y))
and_mask = bytes(4 * 32)  # every pixel opaque

info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0,
                   len(xor) + len(and_mask), 0, 0, 16, 0)
rgbquads = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
image = info + rgbquads + bytes(xor) + and_mask

header = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 6 + 16)
with open(ico_path, "wb") as f:
    f.write(header + entry + image)
PY
}

# ---- Check every header ----------------------------------------------------

verify() {
  python3 - "$here/pictures" "$icon" <<'PY'
import os, struct, sys

pictures, icon = sys.argv[1:]
sizes = {"backdrop.bmp": (640, 480), "heading.bmp": (237, 178)}
for n in range(1, 6):
    for state in ("normal", "moveon", "press"):
        sizes[f"BmpBtn{n}-{state}.bmp"] = (237, 60)
sizes.update({f"2x/{name}": (2 * w, 2 * h) for name, (w, h) in sizes.items()})

failures = []
for name, (width, height) in sizes.items():
    with open(os.path.join(pictures, name), "rb") as f:
        data = f.read()
    (magic, file_size, offset, header_size, w, h, planes, bpp, compression,
     _, x_ppm, y_ppm) = struct.unpack_from("<2sI4xIIiiHHIIii", data)
    row = (width * 3 + 3) & ~3
    expected = (b"BM", len(data), 54, 40, width, height, 1, 24, 0, 2834, 2834)
    actual = (magic, file_size, offset, header_size, w, h, planes, bpp,
              compression, x_ppm, y_ppm)
    if actual != expected or len(data) != 54 + row * height:
        failures.append(f"{name}: {actual} != {expected}")

with open(icon, "rb") as f:
    data = f.read()
reserved, kind, count = struct.unpack_from("<HHH", data)
w, h, colours, _, planes, bpp, length, offset = struct.unpack_from("<BBBBHHII", data, 6)
header_size, bw, bh, bplanes, bbpp, compression = struct.unpack_from("<IiiHHI", data, offset)
if ((reserved, kind, count, w, h, colours, planes, bpp) != (0, 1, 1, 32, 32, 16, 1, 4)
        or (header_size, bw, bh, bplanes, bbpp, compression) != (40, 32, 64, 1, 4, 0)
        or offset + length != len(data) or length != 40 + 64 + 512 + 128):
    failures.append("veltrix.ico: unexpected header")

if failures:
    sys.exit("header check failed:\n  " + "\n  ".join(failures))
print(f"checked {len(sizes)} pictures and the icon")
PY
}

for scale in 1 2; do
  set_scale "$scale"
  draw_backdrop
  draw_heading
  draw_buttons
done
set_scale 1
draw_icon
verify
