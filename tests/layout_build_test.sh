#!/usr/bin/env bash
# A fault in the layout fails the build, and the message names the file and the line.
# Usage: layout_build_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$work" -xf -
line=$(grep -n 'OnMouseUp = BmpBtn2MouseUp' "$work/resources/Main.dfm" | cut -d: -f1)
sed -i 's/OnMouseUp = BmpBtn2MouseUp/OnMouseUpp = BmpBtn2MouseUp/' "$work/resources/Main.dfm"

cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
if cmake --build "$work/build" --target veltrix_resources -j 8 >"$work/log" 2>&1; then
  echo "the build went through a layout with an unknown property"
  exit 1
fi
expected="$work/resources/Main.dfm:$line: unknown property 'OnMouseUpp' of TBmpBtn"
if ! grep -qF "$expected" "$work/log"; then
  echo "the build failed, but not with: $expected"
  tail -20 "$work/log"
  exit 1
fi
echo "build refused the layout: $expected"
