#!/usr/bin/env bash
# Builds the disc image: ISO 9660 with Joliet (for Windows) and Rock Ridge (for Linux), labelled
# with the launcher window's caption. At its root: Veltrix.exe, autorun.inf, the Linux launchers
# veltrix (x86-64) and veltrix-arm64 (where one is given), autorun.sh, and the payload's folders.
#
#   make-disc.sh --check DISC_CHECK --layout MAIN_DFM --windows VELTRIX_EXE --linux VELTRIX \
#                [--linux-arm64 VELTRIX_ARM64] --payload DIR --out IMAGE
#
# The payload is checked against the layout first; on a fault nothing is written.
set -euo pipefail

usage() {
  echo "usage: $0 --check DISC_CHECK --layout MAIN_DFM --windows VELTRIX_EXE --linux VELTRIX" \
    "[--linux-arm64 VELTRIX_ARM64] --payload DIR --out IMAGE" >&2
  exit 2
}
fail() {
  echo "make-disc: $*" >&2
  exit 1
}

check="" layout="" windows="" linux="" arm64="" payload="" out=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --check) check=$2 ;;
    --layout) layout=$2 ;;
    --windows) windows=$2 ;;
    --linux) linux=$2 ;;
    --linux-arm64) arm64=$2 ;;
    --payload) payload=$2 ;;
    --out) out=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ -n "$check" ] && [ -n "$layout" ] && [ -n "$windows" ] && [ -n "$linux" ] && [ -n "$payload" ] &&
  [ -n "$out" ] || usage
for file in "$check" "$layout" "$windows" "$linux" ${arm64:+"$arm64"}; do
  [ -f "$file" ] || fail "$file: no such file"
done
[ -d "$payload" ] || fail "the payload $payload is not a folder"

label=$("$check" --label "$layout")
buttons=$("$check" "$layout" "$payload") ||
  fail "the payload $payload does not fit $layout; no image written"
printf '%s\n' "$buttons" | while IFS=$'\t' read -r button hint program; do
  printf '  %-8s %-30s %s\n' "$button" "$hint" "$program"
done

staging=$(mktemp -d "${TMPDIR:-/tmp}/veltrix-disc.XXXXXX")
partial=$out.partial
trap 'rm -rf "$staging" "$partial"' EXIT

# Windows reads autorun.inf as text with CR LF line ends; the label goes on the drive's icon.
printf '[autorun]\r\nopen=Veltrix.exe\r\nicon=Veltrix.exe,0\r\nlabel=%s\r\n' "$label" \
  >"$staging/autorun.inf"
# The launchers without their debugging sections, which the disc has no use for.
strip --strip-all -o "$staging/veltrix" "$linux"
launchers=(/veltrix) arm64_map=()
if [ -n "$arm64" ]; then
  command -v aarch64-linux-gnu-strip >/dev/null ||
    fail "aarch64-linux-gnu-strip is missing (binutils-aarch64-linux-gnu)"
  aarch64-linux-gnu-strip --strip-all -o "$staging/veltrix-arm64" "$arm64"
  launchers+=(/veltrix-arm64)
  arm64_map=(-map "$staging/veltrix-arm64" /veltrix-arm64)
fi

# The programs the buttons start get the run bit for Linux, under the payload's own names.
programs=()
while IFS=$'\t' read -r _ _ program; do
  [ "$program" = - ] || programs+=("/$program")
done <<<"$buttons"

mkdir -p "$(dirname "$out")"
rm -f "$partial"
# Names are taken as they are, never as patterns. Owner and group are root's; every file can be
# read and every folder entered by all, and the launchers, autorun.sh and the buttons' programs
# can be run by all.
xorriso -report_about WARNING -local_charset UTF-8 -iso_rr_pattern off -disk_pattern off \
  -outdev "$partial" -volid "$label" -joliet on \
  -map "$payload" / \
  -map "$windows" /Veltrix.exe \
  -map "$staging/autorun.inf" /autorun.inf \
  -map "$staging/veltrix" /veltrix \
  "${arm64_map[@]}" \
  -map "$(dirname -- "$0")/autorun.sh" /autorun.sh \
  -chown_r 0 / -- -chgrp_r 0 / -- -chmod_r a+r,go-w / -- -find / -type d -exec chmod a+x -- \
  -chmod a+x "${launchers[@]}" /autorun.sh "${programs[@]}" -- \
  -commit
mv -f "$partial" "$out"

size() { find "$1" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }'; }
sizes="Veltrix.exe $(stat -c %s "$windows") bytes, veltrix $(stat -c %s "$staging/veltrix") bytes"
[ -z "$arm64" ] || sizes+=", veltrix-arm64 $(stat -c %s "$staging/veltrix-arm64") bytes"
echo "make-disc: $out: $(stat -c %s "$out") bytes; payload $(size "$payload") bytes, $sizes"
