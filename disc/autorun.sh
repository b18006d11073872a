#!/bin/sh
# The disc's autostart file for Linux: a desktop that honours one runs it from the medium's root,
# after asking the user. It starts the launcher built for this machine from the disc's folder,
# wherever it is called from, and says so where the disc has none for it.
cd "$(dirname -- "$0")" || exit 1
machine=$(uname -m)
case $machine in
  x86_64 | amd64) launcher=veltrix ;;
  aarch64 | arm64) launcher=veltrix-arm64 ;;
  *) launcher= ;;
esac
if [ -n "$launcher" ] && [ -f "$launcher" ]; then
  exec "./$launcher" "$@"
fi

kinds=
[ -f veltrix ] && kinds="64-bit PCs (x86-64)"
[ -f veltrix-arm64 ] && kinds="${kinds:+$kinds and }64-bit ARM (arm64)"
message="This disc has no launcher for this computer ($machine).
It has launchers for ${kinds:-no computer}.
Open the disc in the file browser to start its programs."
printf 'autorun.sh: %s\n' "$message" >&2
if [ -n "${DISPLAY:-}" ] && command -v xmessage >/dev/null 2>&1; then
  printf '%s\n' "$message" | xmessage -title "$(basename -- "$(pwd)")" -center -file - >/dev/null 2>&1
fi
exit 1
