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

# ---- Icon: a globe and satellite on blue ----------------------------------

# The sizes the shell shows the icon at (16 to 48 at 100 to 200 % scale, 64 and 256 in
# Explorer's large views), each drawn from the one drawing, in 32-bit colour with alpha; the 256
# one is held as a PNG, as Windows Vista and later read it. Windows XP at 16 colours takes the
# 16-colour 16 and 32 ones.
icon_sizes=(16 20 24 32 40 48 64 256)
icon_16_colour_sizes=(16 32)

draw_icon() {
  # The classic 16-colour palette, in index order.
  local palette=(
    '#000000' '#800000' '#008000' '#808000' '#000080' '#800080' '#008080' '#c0c0c0'
    '#808080' '#ff0000' '#00ff00' '#ffff00' '#0000ff' '#ff00ff' '#00ffff' '#ffffff'
  )
  local swatches=() colour
  for colour in "${palette[@]}"; do swatches+=("xc:$colour"); done
  convert -size 1x1 "${swatches[@]}" +append "$work/palette.png"

  python3 -B - "$work" "$icon" "${icon_sizes[*]}" "${icon_16_colour_sizes[*]}" "${palette[@]}" <<'PY'
import struct, subprocess, sys

work, ico_path, sizes, sizes_16, *palette = sys.argv[1:]
sizes, sizes_16 = [int(n) for n in sizes.split()], [int(n) for n in sizes_16.split()]
colours = [tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)) for c in palette]

# The drawing, on a grid of 32 units: pixel (x, y) of the 32 x 32 icon is the square from x, y to
# x + 1, y + 1. Rectangles keep their edges on whole pixels at every size, so that they stay
# crisp; the round shapes are smoothed.
ROUND = [  # colour, centre x, centre y, radius x, radius y
    ("#0000ff", 13.5, 19.5, 11.5, 11.5),  # the globe
    ("#008000", 9.5, 15.5, 4.5, 3.5),  # its land
    ("#008000", 16.5, 23.5, 4.5, 4.5),
]
GLINT = ("#00ffff", (5.5, 15.5), (6.5, 12.5))  # a line, one unit wide
SQUARE = [  # colour, left, top, right, bottom
    ("#c0c0c0", 16, 6, 32, 7), ("#c0c0c0", 24, 2, 25, 4),  # the satellite's beam and mast
    ("#00ffff", 16, 4, 21, 9), ("#00ffff", 27, 4, 32, 9),  # its panels
    ("#008080", 18, 4, 19, 9), ("#008080", 29, 4, 30, 9),
    ("#ffff00", 22, 4, 27, 9), ("#808000", 22, 8, 27, 9),  # its body
    ("#ffffff", 4, 4, 5, 5), ("#ffffff", 9, 2, 10, 3),  # stars
    ("#ffffff", 29, 13, 30, 14), ("#ffffff", 26, 26, 27, 27),
]


def draw(size, smooth):
    """The drawing at size x size pixels, as ImageMagick arguments. ImageMagick's coordinates
    are those of pixel centres: an edge e units in is at e * size / 32 - 0.5."""
    k = size / 32
    at = lambda e: k * e - 0.5
    snap = lambda e: int(k * e + 0.5)
    args = ["-size", f"{size}x{size}", "xc:#000080", "-antialias" if smooth else "+antialias"]
    for colour, x, y, rx, ry in ROUND:
        args += ["-fill", colour, "-draw",
                 f"ellipse {at(x):g},{at(y):g} {k * rx:g},{k * ry:g} 0,360"]
    colour, (x0, y0), (x1, y1) = GLINT
    if size >= 24:  # below, a pixel wide is wider than the land it lights
        args += ["-stroke", colour, "-strokewidth", f"{max(1, k):g}", "-draw",
                 f"stroke-linecap round line {at(x0):g},{at(y0):g} {at(x1):g},{at(y1):g}",
                 "-stroke", "none"]
    for colour, left, top, right, bottom in SQUARE:
        l, t = snap(left), snap(top)
        r, b = max(snap(right), l + 1), max(snap(bottom), t + 1)
        args += ["-fill", colour, "-draw", f"rectangle {l},{t} {r - 1},{b - 1}"]
    return args


def pixels(args, size, kind):
    out = subprocess.run(["convert", *args, "-depth", "8", f"{kind}:-"], check=True,
                         capture_output=True).stdout
    assert len(out) == size * size * len(kind), (size, kind, len(out))
    return out


def dib(size, bits, rows, palette=b""):
    """An icon image as Windows keeps it: the header (twice the height: the colour rows over
    the mask), the palette, the colour rows and the mask, each bottom row first."""
    mask_row = (size + 31) // 32 * 4
    colour = b"".join(reversed(rows))
    mask = bytes(mask_row * size)  # nothing transparent but what the alpha says
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, len(colour) + len(mask),
                       0, 0, len(palette) // 4, 0)
    return info + palette + colour + mask


images = []  # (width byte, colours, bits, data)
for size in sizes_16:
    rgb = pixels(draw(size, smooth=False) + ["+dither", "-remap", f"{work}/palette.png"], size,
                 "RGB")
    index = [colours.index(tuple(rgb[i:i + 3])) for i in range(0, len(rgb), 3)]
    rows = [bytes(index[y * size + x] << 4 | index[y * size + x + 1]
                  for x in range(0, size, 2)).ljust((size // 2 + 3) // 4 * 4, b"\0")
            for y in range(size)]
    quads = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    images.append((size, 16, 4, dib(size, 4, rows, quads)))
for size in sizes:
    if size == 256:
        png = subprocess.run(["convert", *draw(size, smooth=True), "-define",
                              "png:exclude-chunks=date,time", "PNG32:-"],
                             check=True, capture_output=True).stdout
        images.append((0, 0, 32, png))
        continue
    bgra = pixels(draw(size, smooth=True), size, "BGRA")
    rows = [bgra[y * size * 4:(y + 1) * size * 4] for y in range(size)]
    images.append((size, 0, 32, dib(size, 32, rows)))

header = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
entries, data = b"", b""
for width, palette_size, bits, image in images:
    entries += struct.pack("<BBBBHHII", width, width, palette_size, 0, 1, bits, len(image),
                           offset + len(data))
    data += image
with open(ico_path, "wb") as f:
    f.write(header + entries + data)
PY
}

# ---- Check every header ----------------------------------------------------

verify() {
  python3 -B - "$here/pictures" "$icon" "${icon_sizes[*]}" "${icon_16_colour_sizes[*]}" <<'PY'
import os, struct, sys

pictures, icon, icon_sizes, icon_16 = sys.argv[1:]
icon_sizes, icon_16 = [int(n) for n in icon_sizes.split()], [int(n) for n in icon_16.split()]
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

# Each size the icon should have, once in 32 bits (the 256 one a PNG) and, where XP's 16-colour
# views take one, once in 16 colours.
with open(icon, "rb") as f:
    data = f.read()
reserved, kind, count = struct.unpack_from("<HHH", data)
found = []
for n in range(count):
    w, h, colours, _, planes, bpp, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * n)
    image = data[offset:offset + length]
    size = w or 256
    if image.startswith(b"\x89PNG"):
        found.append((size, "png"))
    else:
        _, bw, bh, _, bbpp = struct.unpack_from("<IiiHH", image)
        if (bw, bh, bbpp) != (size, 2 * size, bpp):
            failures.append(f"veltrix.ico: image {n} says {w}x{h} {bpp} bits, holds {bw}x{bh} {bbpp}")
        found.append((size, bbpp))
expected = [(n, 4) for n in icon_16] + [(n, "png" if n == 256 else 32) for n in icon_sizes]
if (reserved, kind) != (0, 1) or sorted(found, key=str) != sorted(expected, key=str):
    failures.append(f"veltrix.ico: images {found}, not {expected}")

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
