#!/usr/bin/env bash
# How much of the launcher's file a start reads from the disc, at each scale: the program is
# evicted from the page cache (posix_fadvise POSIX_FADV_DONTNEED), started, and its pages
# resident when the first frame shows are counted (mincore): what the start faulted in, with the
# kernel's readahead around each fault. In one run for each VELTRIX given (say before and after).
#
#   bench/bytes-read.sh PREVIEW "DPI..." VELTRIX...
#
# Each launcher is stripped as the disc carries it and put on a loop device of its own file
# system, whose readahead is READAHEAD_KB (128 unless set; a 24x drive's driver reads ahead about
# that much). That needs root; where the loop device cannot be made, the files go to a folder of
# /tmp and the readahead is that disk's, which the script says. PREVIEW renders the frames
# observe.c waits for. ROUNDS rounds (3 unless set); prints the median kB per scale and program,
# the runs of pages they came in and the file's size.
set -eu
here=$(dirname "$(readlink -f "$0")")
. "$here/screen.sh"
shift 2
readahead=${READAHEAD_KB:-128}
out=$(mktemp -d /tmp/bytes-read.XXXXXX)
device=
cleanup() {
  [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null
  if [ -n "$device" ]; then umount "$out/disc" 2>/dev/null; losetup -d "$device" 2>/dev/null; fi
  rm -rf "$out"
}
trap cleanup EXIT
gcc -O2 -o "$out/observe" "$here/observe.c" -lX11 -lXtst
for dpi in $dpis; do
  "$preview" "$out/frame-$dpi.bmp" --scale "$(scale_of "$dpi")" >/dev/null
done
mkdir "$out/disc"
truncate -s 256M "$out/disc.img"
if mkfs.ext2 -q -F "$out/disc.img" && device=$(losetup -f --show "$out/disc.img" 2>/dev/null) &&
   mount "$device" "$out/disc" 2>/dev/null &&
   echo "$readahead" > "/sys/block/$(basename "$device")/queue/read_ahead_kb"; then
  echo "on $device, readahead $(cat "/sys/block/$(basename "$device")/queue/read_ahead_kb") kB"
else
  [ -n "$device" ] && { umount "$out/disc" 2>/dev/null; losetup -d "$device"; device=; }
  disk=$(df --output=source /tmp | tail -1)
  echo "no loop device here: on $disk in $out, with its readahead ($(blockdev --getra "$disk" 2>/dev/null || echo '?') sectors)"
fi
bins=()
for bin in "$@"; do
  mkdir -p "$out/disc/${#bins[@]}"
  strip --strip-all -o "$out/disc/${#bins[@]}/veltrix" "$bin"
  bins+=("$bin")
done
start_xvfb
for round in $(seq "$rounds"); do
  for dpi in $dpis; do
    echo "Xft.dpi: $dpi" | xrdb -override
    for i in "${!bins[@]}"; do
      echo "$dpi ${bins[$i]} $("$out/observe" resident "$out/frame-$dpi.bmp" -- "$out/disc/$i/veltrix")"
    done
  done
done | tee "$out/lines"
awk "$MEDIAN_AWK"'
{ key = $1 SUBSEP $2; if (!(key in seen)) { seen[key] = 1; order[++k] = key }
  for (i = 3; i <= NF; i++) if (split($i, kv, "=") == 2) v[key, kv[1]] = v[key, kv[1]] (v[key, kv[1]] == "" ? "" : ",") kv[2] }
END { printf "%-5s %-40s %12s %8s %10s %12s\n", "dpi", "program", "read kB", "runs", "file kB", "cold ms"
  for (i = 1; i <= k; i++) { split(order[i], p, SUBSEP)
    printf "%-5s %-40s %12d %8d %10d %12.1f\n", p[1], p[2], median(v[order[i], "resident_kb"]), median(v[order[i], "ranges"]),
      median(v[order[i], "file_kb"]), median(v[order[i], "cold_start_ms"]) } }
' "$out/lines"
