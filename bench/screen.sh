# Sourced by measure-scale.sh, measure-wine.sh and bytes-read.sh: their arguments, a private X
# server, scales, the frames to look for, the median of samples.

# PREVIEW "DPI..." VELTRIX...: what renders the frames, the scales, the launchers (after shift 2).
[ $# -ge 3 ] || { echo "usage: $0 PREVIEW \"DPI...\" VELTRIX..." >&2; exit 2; }
preview=$1 dpis=$2
rounds=${ROUNDS:-3}

# A private Xvfb of 2560x1600 (room for a window at 288 dpi) on a display in :700-:999 that no
# other server holds; sets DISPLAY and xpid.
start_xvfb() {
  local n=$(( $$ % 300 + 700 ))
  for _ in $(seq 300); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break
    n=$(( (n - 699) % 300 + 700 ))
  done
  Xvfb ":$n" -screen 0 2560x1600x24 -nolisten tcp -noreset >/dev/null 2>&1 & xpid=$!
  for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  kill -0 $xpid || { echo "Xvfb :$n did not start" >&2; exit 1; }
  export DISPLAY=:$n
}

# The scale of a screen of DPI dots per inch, as veltrix-preview --scale takes it.
scale_of() { awk -v d="$1" 'BEGIN { printf "%.6g", d / 96 }'; }

# render_frames OUT: each scale's frame, OUT/DPI/frame.bmp, and the frame with each button's
# pointer-over picture, OUT/DPI/over-BUTTON.bmp, for the buttons in the order hovers take them.
buttons="BmpBtn1 BmpBtn5 BmpBtn2 BmpBtn3 BmpBtn4"
render_frames() {
  local dpi scale b
  for dpi in $dpis; do
    scale=$(scale_of "$dpi")
    mkdir -p "$1/$dpi"
    "$preview" "$1/$dpi/frame.bmp" --scale "$scale" >/dev/null
    for b in $buttons; do "$preview" "$1/$dpi/over-$b.bmp" --scale "$scale" --hover "$b" >/dev/null; done
  done
}

# median(LIST): the median of a comma-separated list of numbers, for the summaries' awk.
MEDIAN_AWK='
function median(list,   v, n, i, j, x) { n = split(list, v, ","); if (!n) return 0
  for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j > 0 && v[j] + 0 > x + 0; j--) v[j + 1] = v[j]; v[j + 1] = x }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'
