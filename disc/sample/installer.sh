#!/bin/sh
# A sample installer for Linux: says which program it stands for, where it lies and which
# folder it runs in, on stderr and, where there is a display and xmessage, in a window. When
# VELTRIX_STUB_LOG names a file, it first appends one line there: its file name, its working
# folder and its arguments, separated by tabs.
name=$(basename -- "$0")
folder=$(pwd -P)
if [ -n "${VELTRIX_STUB_LOG:-}" ]; then
  {
    printf '%s\t%s' "$name" "$folder"
    for arg in "$@"; do printf '\t%s' "$arg"; done
    printf '\n'
  } >>"$VELTRIX_STUB_LOG"
fi

message="Sample installer $name

Program: $0
Working folder: $folder"
printf '%s\n' "$message" >&2
if [ -n "${DISPLAY:-}" ] && command -v xmessage >/dev/null 2>&1; then
  printf '%s\n' "$message" | xmessage -title "$name" -default okay -file - >/dev/null 2>&1 &
fi
exit 0
