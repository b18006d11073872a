#!/usr/bin/env bash
# End-to-end tests of Veltrix.exe under Wine on a virtual X server of its own, driven by xdotool.
#
#   wine-e2e.sh prefix            initialises the Wine prefix the tests copy (once per run)
#   wine-e2e.sh pe                checks the executable's format and the DLLs it imports
#   wine-e2e.sh CASE              window | pictures | tooltip | start | browse | exit
#
# Environment (set by CTest): VELTRIX_EXE, STUB_EXE, PROBE_EXE, PICTURES, TEMPLATE_PREFIX,
# ARTIFACTS (where screenshots are kept), OBJDUMP.
set -euo pipefail

export WINEDEBUG=-all
# No desktop menu entries, and no offers to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win32

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits up to WAIT_SECONDS (ten by default) for a command to succeed.
wait_for() {
  local i
  for i in $(seq $((${WAIT_SECONDS:-10} * 10))); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# --- The fixture: a prefix, a display, a disc folder, the launcher ------------------------------

init_prefix() {
  rm -rf "$TEMPLATE_PREFIX"
  WINEPREFIX=$TEMPLATE_PREFIX wineboot -i
  WINEPREFIX=$TEMPLATE_PREFIX wineserver -w
  [ -f "$TEMPLATE_PREFIX/system.reg" ] || fail "wineboot made no prefix in $TEMPLATE_PREFIX"
}

XVFB_PID=""
LAUNCHER_PID=""
WORK=""

cleanup() {
  set +e
  [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "$WORK" ] && rm -rf "$WORK"
}

# A copy of the prepared prefix, an X server of our own and a disc folder with stub installers.
setup() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/veltrix-wine.XXXXXX")
  trap cleanup EXIT
  mkdir -p "$ARTIFACTS"
  rm -f "$ARTIFACTS"/*.png

  export WINEPREFIX=$WORK/prefix
  cp -a "$TEMPLATE_PREFIX" "$WINEPREFIX"

  exec 3>"$WORK/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  exec 3>&-
  wait_for test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=:$(cat "$WORK/display")
  xdotool mousemove 5 5

  DISC=$WORK/VeltrixDisc
  mkdir -p "$DISC/Tovarin Navigator" "$DISC/USB Driver" "$DISC/Tovarin Navigator CE"
  cp "$VELTRIX_EXE" "$DISC/Veltrix.exe"
  cp "$STUB_EXE" "$DISC/Tovarin Navigator/Tovarin-Nav.exe"
  cp "$STUB_EXE" "$DISC/USB Driver/installDriver.exe"
  cp "$STUB_EXE" "$DISC/Tovarin Navigator CE/INSTALL.exe"
  DISC_WIN=$(winepath -w "$DISC" 2>/dev/null)

  read -r _ BTNFACE_R BTNFACE_G BTNFACE_B < <(wine "$PROBE_EXE" colors | tr -d '\r' | grep btnface)
  read -r _ INFOBK_R INFOBK_G INFOBK_B < <(wine "$PROBE_EXE" colors | tr -d '\r' | grep infobk)
  BTNFACE="rgb($BTNFACE_R,$BTNFACE_G,$BTNFACE_B)"
  INFOBK="rgb($INFOBK_R,$INFOBK_G,$INFOBK_B)"
  echo "system colours: button face $BTNFACE, info background $INFOBK"
}

# The first visible window whose title matches a pattern, and whether there is one.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
shown() { [ -n "$(window_named "$1")" ]; }
gone() { [ -z "$(window_named "$1")" ]; }

# Puts the disc in drive D:, as a disc drive would: the launcher then runs from a drive's root.
disc_in_drive() {
  ln -s "$DISC" "$WINEPREFIX/dosdevices/d:"
  DISC_EXE='D:\Veltrix.exe'
  DISC_WIN='D:\'
}

# Starts the launcher from another folder than the disc and finds its client area on the screen.
launch() {
  (cd / && exec wine "${DISC_EXE:-$DISC/Veltrix.exe}") &
  LAUNCHER_PID=$!
  # A fresh prefix's first program also starts Wine's own services: give it longer.
  WAIT_SECONDS=60 wait_for shown '^Veltrix$' || fail "the launcher window did not appear"
  WINDOW=$(window_named '^Veltrix$')
  local info
  info=$(xwininfo -id "$WINDOW")
  CX=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  CY=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  CW=$(sed -n 's/.*Width: *//p' <<<"$info")
  CH=$(sed -n 's/.*Height: *//p' <<<"$info")
}

# Waits for the launcher to end and checks that it ended with status 0.
expect_exit_0() {
  local status=0
  wait_for sh -c "! kill -0 $LAUNCHER_PID 2>/dev/null" || fail "the launcher did not end"
  wait "$LAUNCHER_PID" || status=$?
  LAUNCHER_PID=""
  [ "$status" -eq 0 ] || fail "the launcher ended with status $status"
}

# --- Pictures ------------------------------------------------------------------------------------

# Screen position of a button's top-left corner and of a point near its lower edge (so that its
# hint, which opens below the pointer, does not cover the button itself).
declare -A BUTTON_X=([BmpBtn1]=1 [BmpBtn5]=1 [BmpBtn2]=1 [BmpBtn3]=1 [BmpBtn4]=0)
declare -A BUTTON_Y=([BmpBtn1]=179 [BmpBtn5]=239 [BmpBtn2]=299 [BmpBtn3]=360 [BmpBtn4]=421)
point_at() { # BUTTON -> "x y" on the screen
  echo "$((CX + BUTTON_X[$1] + 118)) $((CY + BUTTON_Y[$1] + 52))"
}

# The launcher's whole client area as it should look with every button in the given states:
# expected_client OUT [BUTTON=STATE ...] (normal unless named).
expected_client() {
  local out=$1 b state
  shift
  declare -A states=()
  for b in "$@"; do states[${b%=*}]=${b#*=}; done
  local args=(-size 641x481 "xc:$BTNFACE"
    "$PICTURES/backdrop.bmp" -geometry +1+0 -composite
    "$PICTURES/heading.bmp" -geometry +1+1 -composite)
  for b in BmpBtn1 BmpBtn2 BmpBtn3 BmpBtn4 BmpBtn5; do
    state=${states[$b]:-normal}
    args+=("$PICTURES/$b-$state.bmp" -geometry "+${BUTTON_X[$b]}+${BUTTON_Y[$b]}" -composite)
  done
  convert "${args[@]}" -type TrueColor "$out"
}

# Grabs the screen region X Y W H into the next numbered screenshot NAME; prints its file name.
grab() {
  local count
  count=$(find "$ARTIFACTS" -name '*.png' ! -name 'expected-*' | wc -l)
  local file=$ARTIFACTS/$(printf '%02d' $((count + 1)))-$5.png
  import -window root -crop "$3x$4+$1+$2" +repage "$file"
  echo "$file"
}

# A pixel's colour as "R G B": pixel FILE X Y
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# How many pixels differ between two pictures.
differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 >/dev/null || true
}

# Waits until the button shows the picture STATE: expect_button BUTTON STATE
expect_button() {
  local b=$1 state=$2 shot diff
  for _ in $(seq 30); do
    shot=$(grab $((CX + BUTTON_X[$b])) $((CY + BUTTON_Y[$b])) 237 60 "$b-$state")
    diff=$(differing_pixels "$shot" "$PICTURES/$b-$state.bmp")
    [ "$diff" = 0 ] && return 0
    rm -f "$shot"
    sleep 0.2
  done
  shot=$(grab $((CX + BUTTON_X[$b])) $((CY + BUTTON_Y[$b])) 237 60 "$b-$state-FAILED")
  fail "$b does not show its $state picture: $(differing_pixels "$shot" "$PICTURES/$b-$state.bmp") pixels differ (see $shot)"
}

# --- Programs started ----------------------------------------------------------------------------

started_log() { echo "$DISC/$1/started.log"; }
start_count() { [ -f "$(started_log "$1")" ] && wc -l <"$(started_log "$1")" || echo 0; }
has_starts() { [ "$(start_count "$1")" -ge "$2" ]; }

# Clicks a button and waits for its program to have been started COUNT times in all.
click_and_expect_start() { # BUTTON FOLDER COUNT
  read -r x y < <(point_at "$1")
  xdotool mousemove "$x" "$y" click 1
  wait_for has_starts "$2" "$3" || fail "$1 did not start the program in $2"
}

# Each start is one line: the working folder, then the arguments (none for the disc's installers).
expect_log() { # FOLDER LINES...
  local folder=$1
  shift
  local expected
  expected=$(printf '%s\n' "$@")
  [ "$(tr -d '\r' <"$(started_log "$folder")")" = "$expected" ] ||
    fail "$folder/started.log holds $(cat "$(started_log "$folder")"), not $expected"
}

# Opens the Warning box by releasing BmpBtn5 and answers it with a key.
answer_warning() { # KEY
  read -r x y < <(point_at BmpBtn5)
  xdotool mousemove "$x" "$y" click 1
  wait_for shown '^Warning$' || fail "BmpBtn5 showed no Warning box"
  local box
  box=$(window_named '^Warning$')
  grab_window "$box" warning
  # Keys go to the window under the pointer.
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 10)) key "$1"
  wait_for gone '^Warning$' || fail "the Warning box did not close on $1"
}

grab_window() { # WINDOW NAME
  eval "$(xdotool getwindowgeometry --shell "$1")"
  grab "$X" "$Y" "$WIDTH" "$HEIGHT" "$2" >/dev/null
}

# --- The cases -----------------------------------------------------------------------------------

# The window: its frame and size, centred on the work area, and its first picture.
case_window() {
  setup
  launch
  [ "$CW" = 641 ] && [ "$CH" = 481 ] || fail "the client area is ${CW}x$CH, not 641x481"

  local probe
  probe=$(wine "$PROBE_EXE" window | tr -d '\r')
  echo "$probe"
  grep -qx "client 641 481" <<<"$probe" || fail "the client area is not 641 x 481"
  grep -qx "caption 1 sysmenu 1 thickframe 1 minimizebox 1 maximizebox 0" <<<"$probe" ||
    fail "the window should have caption, system menu, sizeable frame, minimise box and no maximise box"
  grep -qx "dblclks 1" <<<"$probe" || fail "the window class does not ask for double clicks"
  xprop -id "$WINDOW" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window has no 32 x 32 icon"
  read -r _ left top right bottom < <(grep '^outer' <<<"$probe")
  read -r _ wl wt wr wb < <(grep '^work' <<<"$probe")
  [ $((left - wl - (wr - right))) -ge -1 ] && [ $((left - wl - (wr - right))) -le 1 ] &&
    [ $((top - wt - (wb - bottom))) -ge -1 ] && [ $((top - wt - (wb - bottom))) -le 1 ] ||
    fail "the window ($left,$top)-($right,$bottom) is not centred on the work area ($wl,$wt)-($wr,$wb)"

  local expected=$ARTIFACTS/expected-first.png shot diff
  expected_client "$expected"
  for _ in $(seq 30); do
    shot=$(grab "$CX" "$CY" 641 481 first)
    diff=$(differing_pixels "$shot" "$expected")
    [ "$diff" = 0 ] && break
    sleep 0.2
  done
  [ "$diff" = 0 ] || fail "the first picture differs from $expected in $diff pixels (see $shot)"
  echo "first picture: the pictures at their places on $BTNFACE"
}

# Hover shows each button's pointer-over picture; press and release show pressed and
# pointer-over; leaving shows normal again; a press taken out of the window fires nothing; the
# second press of a double click shows no pressed picture.
case_pictures() {
  setup
  launch
  local b x y
  for b in BmpBtn1 BmpBtn5 BmpBtn2 BmpBtn3 BmpBtn4; do
    read -r x y < <(point_at "$b")
    xdotool mousemove "$x" "$y"
    expect_button "$b" moveon
  done
  xdotool mousemove 5 5
  expect_button BmpBtn4 normal

  read -r x y < <(point_at BmpBtn1)
  xdotool mousemove "$x" "$y" mousedown 1
  expect_button BmpBtn1 press
  xdotool mouseup 1
  expect_button BmpBtn1 moveon
  xdotool mousemove 5 5
  expect_button BmpBtn1 normal

  # Right and middle buttons change nothing.
  read -r x y < <(point_at BmpBtn2)
  xdotool mousemove "$x" "$y"
  expect_button BmpBtn2 moveon
  xdotool mousedown 3 mousedown 2
  sleep 0.5
  expect_button BmpBtn2 moveon
  xdotool mouseup 2 mouseup 3

  # Pressed on BmpBtn2, released outside the window: no start. BmpBtn1's start afterwards
  # shows that the launcher has handled the release by then.
  xdotool mousedown 1
  expect_button BmpBtn2 press
  xdotool mousemove 5 5
  expect_button BmpBtn2 normal
  xdotool mouseup 1
  click_and_expect_start BmpBtn1 "Tovarin Navigator" 2
  sleep 2
  [ "$(start_count "USB Driver")" = 0 ] || fail "a release outside the window started BmpBtn2's program"

  # In a double click the second press arrives as a double-click message: no pressed picture.
  read -r x y < <(point_at BmpBtn2)
  xdotool mousemove "$x" "$y" click 1 mousedown 1
  sleep 0.5
  expect_button BmpBtn2 moveon
  xdotool mouseup 1
  wait_for has_starts "USB Driver" 2 || fail "a double click on BmpBtn2 did not start it twice"
}

# Resting on a button opens its hint: a pale window of its own below the pointer, named by text.
case_tooltip() {
  setup
  launch
  local b text hint x y
  for b in BmpBtn1:"Install Tovarin Navigator" BmpBtn5:"Install Tovarin Navigator CE"; do
    text=${b#*:}
    read -r x y < <(point_at "${b%%:*}")
    xdotool mousemove "$x" "$y"
    wait_for shown "^$text\$" || fail "no hint \"$text\" appeared"
    hint=$(window_named "^$text\$")
    eval "$(xdotool getwindowgeometry --shell "$hint")"
    [ "$X" -ge $((x - 2)) ] && [ "$X" -le $((x + 2)) ] && [ "$Y" -ge $((y + 18)) ] &&
      [ "$Y" -le $((y + 22)) ] || fail "the hint \"$text\" is at $X,$Y, not 20 pixels below $x,$y"
    local shot
    shot=$(grab "$X" "$Y" "$WIDTH" "$HEIGHT" "hint-${b%%:*}")
    [ "$(pixel "$shot" 0 0)" = "0 0 0" ] || fail "the hint's border is $(pixel "$shot" 0 0), not black"
    [ "$(pixel "$shot" 2 2)" = "$INFOBK_R $INFOBK_G $INFOBK_B" ] ||
      fail "the hint's background is $(pixel "$shot" 2 2), not the info colour $INFOBK"
    echo "hint \"$text\": ${WIDTH}x$HEIGHT at $X,$Y"
  done
}

# BmpBtn1 and BmpBtn2 start their installers in the disc's root, without arguments, once per
# release (a double click releases twice); BmpBtn5 starts its installer after OK only.
case_start() {
  setup
  disc_in_drive
  launch
  click_and_expect_start BmpBtn1 "Tovarin Navigator" 1
  expect_log "Tovarin Navigator" "$DISC_WIN"

  click_and_expect_start BmpBtn2 "USB Driver" 1
  read -r x y < <(point_at BmpBtn2)
  xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
  wait_for has_starts "USB Driver" 3 || fail "a double click on BmpBtn2 did not start it twice more"
  expect_log "USB Driver" "$DISC_WIN" "$DISC_WIN" "$DISC_WIN"

  answer_warning Escape
  answer_warning Return
  wait_for has_starts "Tovarin Navigator CE" 1 || fail "OK in the Warning box did not start INSTALL.exe"
  sleep 2
  expect_log "Tovarin Navigator CE" "$DISC_WIN"
  head "$DISC"/*/started.log
}

# BmpBtn3 opens Wine's file browser on the disc folder.
case_browse() {
  setup
  launch
  read -r x y < <(point_at BmpBtn3)
  xdotool mousemove "$x" "$y" click 1
  wait_for shown '^VeltrixDisc$' || fail "no file browser on the disc folder appeared"
  sleep 1 # lets it finish painting, for the screenshot
  grab_window "$(window_named '^VeltrixDisc$')" browser
  pgrep -af 'explorer.exe' | grep -v /desktop || true
}

# Exit, and the close command of the window (Alt+F4), end the launcher with status 0.
case_exit() {
  setup
  local x y
  launch
  read -r x y < <(point_at BmpBtn4)
  xdotool mousemove "$x" "$y" click 1
  expect_exit_0
  launch
  xdotool mousemove $((CX + 400)) $((CY + 300)) key alt+F4
  expect_exit_0
}

# One static 32-bit GUI program that needs only the system's own DLLs.
case_pe() {
  local description dlls unexpected
  description=$(file -b "$VELTRIX_EXE")
  echo "$description"
  grep -q '^PE32 executable (GUI) Intel 80386' <<<"$description" || fail "not a 32-bit GUI program"
  dlls=$("$OBJDUMP" -p "$VELTRIX_EXE" | sed -n 's/.*DLL Name: *//p' | tr -d '\r')
  echo "$dlls"
  unexpected=$(grep -viE '^(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|comctl32|msvcrt|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$dlls" || true)
  [ -z "$unexpected" ] || fail "imports DLLs that are not the system's: $unexpected"
  # Resources by type and name: icon (3), icon group (14) 1, version (16), manifest (24) 1.
  local resources
  resources=$("$OBJDUMP" -p "$VELTRIX_EXE" | awk '
    /^[0-9a-f]+   Entry: ID:/ { type = $4; sub(/,/, "", type) }
    /^[0-9a-f]+     Entry: ID:/ { name = $4; sub(/,/, "", name); print type, name }' | while read -r type name; do
    echo $((type)) $((name))
  done)
  echo "resources (type name):" $resources
  local expected
  for expected in "3 1" "14 1" "16 1" "24 1"; do
    grep -qx "$expected" <<<"$resources" || fail "no resource of type and name $expected"
  done
  echo "size: $(stat -c %s "$VELTRIX_EXE") bytes"
}

case ${1:-} in
  prefix) init_prefix ;;
  pe | window | pictures | tooltip | start | browse | exit) "case_$1" ;;
  *) echo "usage: $0 prefix|pe|window|pictures|tooltip|start|browse|exit" >&2; exit 2 ;;
esac
echo "PASS: $1"
