#!/usr/bin/env bash
# Starts the program under Xvfb, writes a screenshot of the screen and checks the window's cut corners:
# the pixels outside its rounded top corners show the screen behind it, those inside show the window.
# Usage: screenshot.sh PATH/TO/Vellora OUTPUT_FOLDER
set -euo pipefail
if [ "${1:-}" != "--inner" ]; then
  mkdir -p "$2"
  # Other jobs may start an X server at the same moment: start from a random display number, and try
  # again when the program could not reach the server (exit 4).
  for attempt in 1 2 3; do
    status=0
    xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1024x768x24" bash "$0" --inner "$1" "$2" || status=$?
    [ $status -ne 4 ] && exit $status
    echo "attempt $attempt: no display, trying again" >&2
  done
  exit 1
fi
program=$2
out=$3
shot="$out/main-window.png"
# No drive and an empty config: the window opens with its no-disc picture and no message.
export VELLORA_DRIVES="D=$out/no-disc-here.cue"
export QT_QPA_PLATFORM=xcb
"$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
geometry=""
for _ in $(seq 1 50); do
  geometry=$(xwininfo -root -tree 2>/dev/null | awk '/"Vellora": \("Vellora"/ {print $(NF-1); exit}')
  [ -n "$geometry" ] && break
  sleep 0.2
done
if [ -z "$geometry" ]; then
  echo "the main window did not appear" >&2
  kill -0 $pid 2>/dev/null || exit 4 # the program ended: it found no display
  exit 1
fi
sleep 1 # let it paint
import -window root "$shot"
echo "screenshot: $shot (window $geometry)"
# geometry is WxH+X+Y
read -r w h x y < <(echo "$geometry" | sed 's/[x+]/ /g')
[ "$w" = 574 ] && [ "$h" = 383 ] || { echo "window is ${w}x${h}, expected 574x383" >&2; exit 1; }
pixel() { convert "$shot" -format "%[hex:u.p{$1,$2}]" info:; }
screen=$(pixel 0 0)
fail=0
check() { # x y expected(screen|window) label
  local p
  p=$(pixel $((x + $1)) $((y + $2)))
  if [ "$3" = screen ] && [ "$p" != "$screen" ]; then echo "($1,$2) should be cut away, is $p" >&2; fail=1; fi
  if [ "$3" = window ] && [ "$p" = "$screen" ]; then echo "($1,$2) should belong to the window" >&2; fail=1; fi
}
check 0 0 screen; check 5 0 screen; check 6 0 window; check 3 1 screen; check 4 1 window
check 0 5 screen; check 1 5 window; check 0 6 window
check 573 0 screen; check 568 0 screen; check 567 0 window; check 572 5 window; check 573 5 screen
check 0 382 window; check 573 382 window
[ $fail = 0 ] && echo "corners cut as expected"
exit $fail
