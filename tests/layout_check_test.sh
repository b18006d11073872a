#!/usr/bin/env bash
# layout-check refuses, with the file and line, what would otherwise fail only when the window
# opens. Usage: layout_check_test.sh LAYOUT_CHECK LAYOUTS_DIR
set -uo pipefail
check=$1
dir=$2
failed=0

expect() {  # LAYOUT LINE MESSAGE
  local out rc
  out=$("$check" "$dir/$1" 2>&1)
  rc=$?
  local want="$dir/$1:$2: $3"
  if [ $rc -ne 1 ] || [[ "$out" != "$want"* ]]; then
    echo "layout-check $1: status $rc, said: $out"
    echo "  expected status 1 and: $want"
    failed=1
  fi
}

expect no-controls.dfm 3 "AutoSize leaves the form 0 x 0: it has no controls to fit"
expect overlapping-pixels.dfm 8 \
  "$dir/overlapping-pixels.bmp: Bitmap image is not valid: pixel data at byte 20 is inside"
# An icon of 32 x 32 alone: the shell would blur it at every other size.
expect one-size-icon.dfm 2 "$dir/one-size.ico has no image of 16 20 24 40 48 64 256 pixels"
exit $failed
