#!/usr/bin/env bash
# Lays out the sample payload: a copy of one stub installer at every program path the layout's
# buttons name, so that a disc can be made and tried before the author has installers of their own.
#
#   lay-out-sample.sh DISC_CHECK MAIN_DFM STUB OUT_DIR
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 DISC_CHECK MAIN_DFM STUB OUT_DIR" >&2; exit 2; }
check=$1 layout=$2 stub=$3 out=$4

programs=$("$check" --programs "$layout")
rm -rf "$out"
mkdir -p "$out"
while IFS= read -r program; do
  [ -n "$program" ] || continue
  mkdir -p "$out/$(dirname -- "$program")"
  cp -- "$stub" "$out/$program"
  chmod 755 "$out/$program"
done <<<"$programs"
