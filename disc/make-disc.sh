#!/usr/bin/env bash
# Builds the disc image: ISO 9660 with Joliet (for Windows) and Rock Ridge (for Linux), labelled
# with the launcher window's caption. At its root: Veltrix.exe, autorun.inf, the Linux launchers
# veltrix (x86-64) and veltrix-arm64 (where one is given), autorun.sh, the window's icon as
# Veltrix.ico with the files that name it to Linux file managers, and the payload's folders.
#
#   make-disc.sh --check DISC_CHECK --layout MAIN_DFM|DIR --windows VELTRIX_EXE --linux VELTRIX \
#                [--linux-arm64 VELTRIX_ARM64] --payload DIR --out IMAGE [--iso-level3] [--dry-run]
#                [--sign-cert PFX [--timestamp URL]]
#
# A layout file is the one built into the launchers, which the payload is checked against. A
# folder is an author's: DIR/Main.dfm and the pictures it names. It is checked, and it and its
# pictures go into Veltrix.dat beside the launchers, which show it instead of their own; the
# launchers stay as built, so nothing is compiled. layout-check, beside DISC_CHECK, writes it.
#
# The payload is checked against the layout first; on a fault nothing is written. Symbolic links
# in the payload are followed: the disc holds what they point to. A file of 4 GiB or more needs
# ISO 9660 level 3, which not every reader takes; --iso-level3 allows it. --dry-run checks and
# tells the image's size without writing it. --sign-cert signs Veltrix.exe as it goes on the disc
# (Authenticode, SHA-256) with the certificate and key of a PKCS#12 file, whose password is taken
# from the environment variable SIGN_PASSWORD; --timestamp has an RFC 3161 server vouch for the
# time of signing. The image's SHA-256 goes beside it, in IMAGE.sha256.
set -euo pipefail

usage() {
  echo "usage: $0 --check DISC_CHECK --layout MAIN_DFM|DIR --windows VELTRIX_EXE --linux VELTRIX" \
    "[--linux-arm64 VELTRIX_ARM64] --payload DIR --out IMAGE [--iso-level3] [--dry-run]" \
    "[--sign-cert PFX [--timestamp URL]]" >&2
  exit 2
}
fail() {
  echo "make-disc: $*" >&2
  exit 1
}

check="" layout="" windows="" linux="" arm64="" payload="" out="" level3="" dry_run=""
sign_cert="" timestamp=""
while [ $# -gt 0 ]; do
  case $1 in
    --iso-level3) level3=yes; shift; continue ;;
    --dry-run) dry_run=yes; shift; continue ;;
  esac
  [ $# -ge 2 ] || usage
  case $1 in
    --check) check=$2 ;;
    --layout) layout=$2 ;;
    --windows) windows=$2 ;;
    --linux) linux=$2 ;;
    --linux-arm64) arm64=$2 ;;
    --payload) payload=$2 ;;
    --out) out=$2 ;;
    --sign-cert) sign_cert=$2 ;;
    --timestamp) timestamp=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ -n "$check" ] && [ -n "$layout" ] && [ -n "$windows" ] && [ -n "$linux" ] && [ -n "$payload" ] &&
  [ -n "$out" ] || usage
# An author's folder: its layout is packed beside the launchers (see above).
author=""
if [ -d "$layout" ]; then
  author=$layout layout=$layout/Main.dfm
  layout_check=$(dirname -- "$check")/layout-check
  [ -x "$layout_check" ] || fail "$layout_check: no such program (it is built with disc-check)"
fi
for file in "$check" "$layout" "$windows" "$linux" ${arm64:+"$arm64"}; do
  [ -f "$file" ] || fail "$file: no such file"
done
[ -d "$payload" ] || fail "the payload $payload is not a folder"
[ -z "$timestamp" ] || [ -n "$sign_cert" ] || fail "--timestamp goes with --sign-cert"

[ -z "$author" ] || "$layout_check" "$layout" || fail "the layout $layout is refused; no image written"
label=$("$check" --label "$layout")
icon=$("$check" --icon "$layout") || fail "the layout $layout could not be read; no image written"
# A layout that names no icon has the launchers' own, which comes beside the disc tool.
if [ -z "$icon" ]; then
  icon=$(dirname -- "$check")/veltrix.ico
  [ -f "$icon" ] || fail "$icon: no such file (the launchers' icon, beside disc-check)"
fi
buttons=$("$check" ${level3:+--iso-level3} "$layout" "$payload") ||
  fail "the payload $payload does not fit $layout; no image written"
printf '%s\n' "$buttons" | while IFS=$'\t' read -r button hint program; do
  printf '  %-8s %-30s %s\n' "$button" "$hint" "$program"
done

staging=$(mktemp -d "${TMPDIR:-/tmp}/veltrix-disc.XXXXXX")
partial=$out.partial
trap 'rm -rf "$staging" "$partial" "$partial.sha256"' EXIT

pack_map=()
if [ -n "$author" ]; then
  "$layout_check" --pack "$staging/Veltrix.dat" "$layout" 2>/dev/null ||
    fail "the layout $layout could not be packed"
  pack_map=(-map "$staging/Veltrix.dat" /Veltrix.dat)
fi

# Windows reads autorun.inf as text with CR LF line ends; the label goes on the drive's icon.
# The icon is a file of its own, which Windows reads as it reads the one inside Veltrix.exe, and
# which GNOME's file layer takes too (it refuses an icon in a .exe).
printf '[autorun]\r\nopen=Veltrix.exe\r\nicon=Veltrix.ico\r\nlabel=%s\r\n' "$label" \
  >"$staging/autorun.inf"
# The drive's name and icon for the file managers that read the volume file (GNOME's), and the
# disc folder's icon for those that read a folder's .directory (KDE's; ./ is the folder).
escaped_label=${label//\\/\\\\}
printf '[Volume Info]\nName=%s\nIconFile=Veltrix.ico\n' "$escaped_label" >"$staging/.xdg-volume-info"
printf '[Desktop Entry]\nIcon=./Veltrix.ico\n' >"$staging/.directory"

# Veltrix.exe signed as it goes on the disc, after its last change; the build's copy stays as it
# was. The password reaches osslsigncode on its standard input (printf is the shell's own), never
# on a command line, which every user of the machine can read.
if [ -n "$sign_cert" ]; then
  [ -f "$sign_cert" ] || fail "$sign_cert: no such file"
  command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/install-deps.sh disc)"
  sign_log=$staging/osslsigncode.out
  # Without SIGN_PASSWORD, a file with no password.
  password=(-readpass -) unset_note=""
  [ -n "${SIGN_PASSWORD+set}" ] || password=() unset_note=" (SIGN_PASSWORD is not set)"
  printf '%s' "${SIGN_PASSWORD-}" |
    osslsigncode sign -pkcs12 "$sign_cert" "${password[@]}" -h sha256 -n "$label" \
      ${timestamp:+-ts "$timestamp"} -in "$windows" -out "$staging/Veltrix.exe" >"$sign_log" 2>&1 ||
    fail "cannot sign $windows with $sign_cert$unset_note: $(grep -v -x -m 2 -e 'Failed' -e '' -e 'Connecting to .*' "$sign_log" |
      paste -s -d ' ' -); no image written"
  windows=$staging/Veltrix.exe
  echo "make-disc: Veltrix.exe signed with $sign_cert${timestamp:+, timestamped by $timestamp}"
fi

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

# Level 2 refuses a file that needs more than one extent, should one have passed the check.
if [ -n "$level3" ]; then level=3; else level=2; fi
# A dry run sizes the image as it would write it, to a file, and then drops it.
if [ -n "$dry_run" ]; then
  target=$staging/dry-run.iso finish=-rollback_end
else
  target=$partial finish=-commit
  mkdir -p "$(dirname "$out")"
  rm -f "$partial"
fi
# Names are taken as they are, never as patterns; links are followed (the check has made sure
# that they stay in the payload), so that both trees hold what they point to. Owner and group
# are root's; every file can be read and every folder entered by all, and the launchers,
# autorun.sh and the buttons' programs can be run by all. xorriso tells the image's size before
# it writes it.
xorriso_log=$staging/xorriso.out
xorriso -report_about WARNING -local_charset UTF-8 -iso_rr_pattern off -disk_pattern off \
  -follow link:mount -compliance iso_9660_level=$level \
  -outdev "$target" -volid "$label" -joliet on \
  -map "$payload" / \
  -map "$windows" /Veltrix.exe \
  -map "$staging/autorun.inf" /autorun.inf \
  -map "$icon" /Veltrix.ico \
  -map "$staging/.xdg-volume-info" /.xdg-volume-info \
  -map "$staging/.directory" /.directory \
  -hide joliet /.xdg-volume-info /.directory -- \
  -map "$staging/veltrix" /veltrix \
  "${arm64_map[@]}" "${pack_map[@]}" \
  -map "$(dirname -- "$0")/autorun.sh" /autorun.sh \
  -chown_r 0 / -- -chgrp_r 0 / -- -chmod_r a+r,go-w / -- -find / -type d -exec chmod a+x -- \
  -chmod a+x "${launchers[@]}" /autorun.sh "${programs[@]}" -- \
  -print_size "$finish" >"$xorriso_log"
image_size=$(sed -n 's/^Image size *: *\([0-9]*\)s$/\1/p' "$xorriso_log")
[ -n "$image_size" ] || fail "xorriso did not tell the image's size: $(cat "$xorriso_log")"
image_size=$((image_size * 2048))
if [ -n "$dry_run" ]; then
  said="$out would have $image_size bytes (not written)"
else
  # The checksum names the image as it lies beside it, so that sha256sum -c checks it there.
  sha256=$(sha256sum <"$partial")
  printf '%s  %s\n' "${sha256%% *}" "$(basename -- "$out")" >"$partial.sha256"
  mv -f "$partial" "$out"
  mv -f "$partial.sha256" "$out.sha256"
  said="$out: $(stat -c %s "$out") bytes, SHA-256 in $out.sha256"
fi

# Sizes in whole bytes (awk would print a large sum in floating point); links count as what
# they point to, as the disc holds it.
size() { find -L "$1" -type f -printf '%s\n' | awk '{ total += $1 } END { printf "%.0f\n", total }'; }
sizes="Veltrix.exe $(stat -c %s "$windows") bytes, veltrix $(stat -c %s "$staging/veltrix") bytes"
[ -z "$arm64" ] || sizes+=", veltrix-arm64 $(stat -c %s "$staging/veltrix-arm64") bytes"
echo "make-disc: $said; payload $(size "$payload") bytes, $sizes"

# The smallest common medium that holds the image, when a CD does not: the bytes each holds
# (a CD of 80 minutes, then DVD and Blu-ray recordables, the smaller of the + and - forms).
media=("a CD:737280000" "a single-layer DVD:4700372992" "a double-layer DVD:8543666176"
  "a Blu-ray disc:25025314816" "a double-layer Blu-ray disc:50050629632")
larger="" fits="no disc; a USB stick can still take it"
for medium in "${media[@]}"; do
  capacity=${medium#*:} name=${medium%:*}
  if [ "$image_size" -le "$capacity" ]; then
    fits="$name ($capacity bytes)"
    break
  fi
  larger="$name ($capacity bytes)"
done
[ -z "$larger" ] ||
  echo "make-disc: warning: the image's $image_size bytes are more than $larger holds;" \
    "it fits $fits" >&2
