#!/usr/bin/env bash
# The sizes the docs quote, as the tools print them for the builds in this tree: the disc image
# with the sample payload and each launcher as it lies on the disc (disc/make-disc.sh --dry-run),
# what the double-size pictures cost, and the backdrops packed as the build packs them
# (cmake/embed.cmake: LZ4 blocks of 256 KB, the rows as they are or as differences). Printed as a Markdown block; with --write, that block
# replaces the one between its markers in docs/performance.md, so that no figure there is copied
# by hand.
#
#   bench/figures.sh [--write]
#
# Needs the three launchers and the sample payload: make linux windows arm64.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
doc=docs/performance.md
begin='<!-- bench/figures.sh writes what follows, up to its end marker -->'
end='<!-- end of what bench/figures.sh writes -->'

for file in build/linux/veltrix build/linux/disc-check build/linux/picture-delta build/windows/Veltrix.exe \
            build/arm64/veltrix build/windows/disc/sample-payload; do
  [ -e "$file" ] || { echo "figures: $file is missing (make linux windows arm64)" >&2; exit 1; }
done

log=$(mktemp)
trap 'rm -f "$log" "$log.lz4" "$log.delta"' EXIT
if ! disc/make-disc.sh --check build/linux/disc-check --layout resources/Main.dfm \
  --windows build/windows/Veltrix.exe --linux build/linux/veltrix --linux-arm64 build/arm64/veltrix \
  --payload build/windows/disc/sample-payload --out build/disc/veltrix.iso --dry-run >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
said=$(grep '^make-disc: .* would have ' "$log" || true)
# make-disc: IMAGE would have N bytes (not written); payload P bytes, Veltrix.exe W bytes,
# veltrix L bytes, veltrix-arm64 A bytes
number() { sed -n "s/.*$1 \([0-9]*\) bytes.*/\1/p" <<<"$said"; }
image=$(number 'would have')
payload=$(number 'payload')
windows=$(number 'Veltrix.exe')
linux=$(number 'veltrix')
arm64=$(number 'veltrix-arm64')
[ -n "$image" ] && [ -n "$payload" ] && [ -n "$windows" ] && [ -n "$linux" ] && [ -n "$arm64" ] ||
  { echo "figures: make-disc said: $said" >&2; exit 1; }
files=$((payload + windows + linux + arm64))
double=$(cat resources/pictures/2x/*.bmp | wc -c)
commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }

# A file packed as the build packs it: the lz4 program's frame without its 7-byte header, in
# blocks of 256 KB (-B5) unless said.
packed() {
  lz4 -q -f -12 "${2:--B5}" -BI --no-frame-crc "$1" "$log.lz4"
  echo $(($(stat -c %s "$log.lz4") - 7))
  rm -f "$log.lz4"
}
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
# A picture's rows as differences between neighbouring pixels, as picture-delta makes them.
differences() {
  local offset width
  offset=$(u32 "$1" 10) width=$(u32 "$1" 18)
  build/linux/picture-delta "$1" "$log.delta" "$offset" $(((width * 3 + 3) / 4 * 4)) $((width * 3))
  echo "$log.delta"
}
backdrop=resources/pictures/backdrop.bmp backdrop2=resources/pictures/2x/backdrop.bmp
plain1=$(packed $backdrop) delta1=$(packed "$(differences $backdrop)")
plain2=$(packed $backdrop2) delta2=$(packed "$(differences $backdrop2)")
whole2=$(packed "$log.delta" -B7)
rm -f "$log.delta"

block=$(cat <<EOF
$begin

| What | Bytes |
|---|---|
| The disc image with the sample payload | $(commas "$image") |
| Its files | $(commas "$files") |
| \`Veltrix.exe\` | $(commas "$windows") |
| \`veltrix\` (stripped, as on the disc) | $(commas "$linux") |
| \`veltrix-arm64\` (stripped, as on the disc) | $(commas "$arm64") |
| The sample installers | $(commas "$payload") |
| The double-size pictures as BMP files (\`resources/pictures/2x/\`) | $(commas "$double") |
| The backdrop packed, its rows as they are | $(commas "$plain1") |
| The backdrop packed, its rows as differences | $(commas "$delta1") |
| The double-size backdrop packed, its rows as they are | $(commas "$plain2") |
| The double-size backdrop packed, its rows as differences | $(commas "$delta2") |
| What blocks of 256 KB cost it over one block of 4 MB | $(commas "$((delta2 - whole2))") |

Written by \`bench/figures.sh --write\` on $(date -u +%Y-%m-%d) from the builds of this tree.

$end
EOF
)

if [ "${1:-}" != --write ]; then
  echo "$block"
  exit 0
fi
grep -qxF "$begin" "$doc" && grep -qxF "$end" "$doc" ||
  { echo "figures: $doc has no block to write (its markers are missing)" >&2; exit 1; }
BLOCK=$block awk -v begin="$begin" -v end="$end" '
  $0 == begin { print ENVIRON["BLOCK"]; skipping = 1; next }
  $0 == end { skipping = 0; next }
  !skipping' "$doc" >"$doc.new"
mv "$doc.new" "$doc"
echo "figures: $doc written"
