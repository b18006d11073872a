#!/bin/sh
# The disc's autostart file for Linux: a desktop that honours one runs it from the medium's root,
# after asking the user. It starts the launcher built for this machine from the disc's folder,
# wherever it is called from, and says so where the disc has none for it or where it cannot run.
#
# The folder is cut from $0 itself: the output of a command would lose a newline that ends it.
case $0 in
  */*) folder=${0%/*} ;;
  *) folder=. ;;
esac
cd -- "${folder:-/}" || exit 1

# Says Message on standard error, and in a window where the desktop can show one; then ends.
tell() {
  printf 'autorun.sh: %s\n' "$message" >&2
  if [ -n "${DISPLAY:-}" ] && command -v xmessage >/dev/null 2>&1; then
    printf '%s\n' "$message" |
      xmessage -title "$(basename -- "$(pwd)")" -center -default okay -file - >/dev/null 2>&1
  fi
  exit 1
}

# Each launcher's machine, and the dynamic loader its programs name (the path each
# architecture's ABI fixes).
machine=$(uname -m)
case $machine in
  x86_64 | amd64) launcher=veltrix loader=/lib64/ld-linux-x86-64.so.2 ;;
  aarch64 | arm64) launcher=veltrix-arm64 loader=/lib/ld-linux-aarch64.so.1 ;;
  *) launcher= ;;
esac
if [ -n "$launcher" ] && [ -f "$launcher" ]; then
  [ -x "$launcher" ] && exec "./$launcher" "$@"
  # No run bit: a FAT stick mounted with showexec keeps it only on .exe, .com and .bat files.
  # The system's loader still runs a program it can read, unless the file system lets nothing
  # run (noexec), which the loader's check finds as it maps the program.
  copy="Copy the disc's files to a folder of your own and start autorun.sh there"
  if [ ! -r "$launcher" ]; then
    message="The launcher $launcher on this disc cannot be read.
$copy, or make the disc's copy again."
  elif [ ! -x "$loader" ]; then
    message="The launcher $launcher may not be run from here, and this computer has no
loader ($loader) to start it with.
$copy, after making it runnable (chmod +x $launcher)."
  elif "$loader" --verify "./$launcher" >/dev/null 2>&1; then
    exec "$loader" "./$launcher" "$@"
  else
    message="The launcher cannot run from here: this medium is mounted with noexec,
which lets no program on it run.
$copy,
or mount the medium again without noexec."
  fi
  tell
fi

kinds=
[ -f veltrix ] && kinds="64-bit PCs (x86-64)"
[ -f veltrix-arm64 ] && kinds="${kinds:+$kinds and }64-bit ARM (arm64)"
message="This disc has no launcher for this computer ($machine).
It has launchers for ${kinds:-no computer}.
Open the disc in the file browser to start its programs."
tell
