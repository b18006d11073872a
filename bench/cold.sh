#!/usr/bin/env bash
# Cold starts from a medium as slow as a disc, against the physical limit, side by side in one run:
#
#   bench/cold.sh PREVIEW "DPI..." cd|usb ISO...      (as root)
#
# Each image's files are served by slowfs.c (a read-only FUSE pass-through that charges each read
# what the medium charges: a 24x CD 3.6 MB/s and 80-100 ms a seek, a USB 2 stick 30 MB/s and 1 ms;
# files at their places in the image, one head, 128 KB readahead), with a fresh mount for every
# start, as a disc just inserted: exec of the image's veltrix to its whole first frame (observe.c,
# the frame from PREVIEW). ROUNDS interleaved rounds (3 unless set) of each image at each scale.
# Then a start with no readahead tells the bytes a start needs; the limit is one seek plus those
# bytes at the medium's rate. Prints per scale and image: the median cold start, the bytes and
# seeks it read, the limit and the ratio. KEEP=DIR keeps the medium's logs of reads there.
# Needs root (FUSE, allow_other), fuse3, libfuse3-dev, xorriso, Xvfb, libx11-dev, libxtst-dev.
set -eu
here=$(dirname "$(readlink -f "$0")")
. "$here/screen.sh"
medium=$3; shift 3
case $medium in cd) rate=3600000 smin=80 smax=100 ;; usb) rate=30000000 smin=1 smax=1 ;; *) echo "medium: cd or usb" >&2; exit 2 ;; esac
isos=(); for iso in "$@"; do isos+=("$(readlink -f "$iso")"); done
w=$(mktemp -d /tmp/cold.XXXXXX); mnt=$w/mnt; mkdir -p "$mnt"
gcc -O2 -o "$w/slowfs" "$here/slowfs.c" $(pkg-config --cflags --libs fuse3) -lpthread
gcc -O2 -o "$w/observe" "$here/observe.c" -lX11 -lXtst
render_frames "$w"
for i in "${!isos[@]}"; do
  mkdir -p "$w/medium$i"
  xorriso -osirrox on -indev "${isos[$i]}" -extract / "$w/medium$i" >/dev/null 2>&1
  chmod -R u+w "$w/medium$i"
  # where each file starts on the medium: its first block's address in the image
  xorriso -indev "${isos[$i]}" -find / -type f -exec report_lba -- 2>/dev/null |
    awk -F' *, *' '/^File data lba:/ { lba = $2 + 0; p = $NF; sub(/^'\''/, "", p); sub(/'\''$/, "", p); print lba * 2048 "\t" p }' > "$w/layout$i.txt"
done
fpid=
cleanup() {
  [ -n "$fpid" ] && { fusermount3 -u "$mnt" 2>/dev/null || fusermount3 -uz "$mnt"; }
  kill ${xpid:-} 2>/dev/null
  [ -n "${KEEP:-}" ] && mkdir -p "$KEEP" && cp "$w"/*.log "$KEEP"/ 2>/dev/null
  rm -rf "$w"
}
trap cleanup EXIT
start_xvfb
export NO_AT_BRIDGE=1
# mountit IMAGE LOG READAHEAD-KB
mountit() {
  "$w/slowfs" "$w/medium$1" "$w/layout$1.txt" $rate $smin $smax "$2" "$mnt" -o ro,allow_other,fsname=cold$$ 2>/dev/null & fpid=$!
  for _ in $(seq 200); do mountpoint -q "$mnt" && break; sleep 0.02; done
  echo "$3" > "/sys/class/bdi/$(mountpoint -d "$mnt")/read_ahead_kb"
}
umountit() { fusermount3 -u "$mnt" 2>/dev/null || fusermount3 -uz "$mnt"; wait $fpid 2>/dev/null || true; fpid=; }
# a start: IMAGE DPI LOG READAHEAD-KB; prints the time to the whole first frame
start() {
  mountit "$1" "$3" "$4"
  "$w/observe" start 1 "$w/$2/frame.bmp" -- "$mnt/veltrix" | sed -n 's/.*all=\([0-9.]*\).*/\1/p'
  sleep 0.3; umountit
}
mountit 0 "$w/warmup.log" 128; "$w/observe" start 1 "$w/96/frame.bmp" -- "$mnt/veltrix" >/dev/null 2>&1 || true; umountit
echo "medium $medium: $rate B/s, seeks $smin-$smax ms; $rounds cold starts of each image at each scale"
for r in $(seq "$rounds"); do
  for dpi in $dpis; do
    echo "Xft.dpi: $dpi" | xrdb -override
    for i in "${!isos[@]}"; do
      t=$(start "$i" "$dpi" "$w/c$i-$dpi-$r.log" 128)
      echo "$dpi $i ${t:-0} $(awk '{ b += $4; s += $6 } END { printf "%d %d", b, s }' "$w/c$i-$dpi-$r.log")" >> "$w/lines"
    done
  done
done
for dpi in $dpis; do
  echo "Xft.dpi: $dpi" | xrdb -override
  for i in "${!isos[@]}"; do
    start "$i" "$dpi" "$w/n$i-$dpi.log" 0 >/dev/null
    echo "need $dpi $i $(awk '{ b += $4 } END { print b }' "$w/n$i-$dpi.log")" >> "$w/lines"
  done
done
names=$(printf '%s\n' "${isos[@]}")
awk -v rate=$rate -v smax=$smax -v names="$names" "$MEDIAN_AWK"'
BEGIN { n = split(names, iso, "\n") }
$1 == "need" { need[$2, $3] = $4; next }
{ key = $1 SUBSEP $2; if (!(key in seen)) { seen[key] = 1; order[++k] = key }
  t[key] = t[key] (t[key] == "" ? "" : ",") $3; bytes[key] = $4; seeks[key] = $5 }
END { printf "%-5s %-40s %10s %9s %6s %9s %9s %7s\n", "dpi", "image", "cold ms", "read KB", "seeks", "need KB", "limit ms", "/limit"
  for (j = 1; j <= k; j++) { split(order[j], p, SUBSEP); m = median(t[order[j]])
    limit = smax + need[p[1], p[2]] * 1000 / rate
    printf "%-5s %-40s %10.1f %9d %6d %9d %9.1f %7.2f\n", p[1], iso[p[2] + 1], m, bytes[order[j]] / 1024,
      seeks[order[j]], need[p[1], p[2]] / 1024, limit, m / limit } }
' "$w/lines"
