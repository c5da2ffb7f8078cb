#!/usr/bin/env bash
# Runs the program under Xvfb with a window manager (openbox) and drives it with xdotool as a user would:
# message boxes and dialogs appear centred (frame included) on the main window, or on the screen while
# the main window is not shown yet; captions read exactly as the forms set them; minimising a modal
# dialog does not leave the program hidden; a toolbar button drops its highlight once its menu closes.
# Screenshots go to the output folder.
# Usage: desktop_check.sh PATH/TO/Vellora OUTPUT_FOLDER
set -euo pipefail
if [ "${1:-}" != "--inner" ]; then
  mkdir -p "$2"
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
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

fail=0
problem() {
  echo "FAIL: $*" >&2
  fail=1
  for id in $(xdotool search --onlyvisible --class Vellora 2>/dev/null); do
    echo "  window $id \"$(xdotool getwindowname "$id")\" frame $(frame "$id")" >&2
  done
}

# The id of the visible window whose name is exactly $1 (waits up to 5 s).
window() {
  local id=""
  for _ in $(seq 1 50); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# The frame of a window: x y w h, with the window manager's decoration.
frame() {
  local x y w h l r t b
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g; s/.*not found.*/0 0 0 0/')
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
# Whether frame $2 is centred on rectangle $3 (x y w h), within 2 pixels.
centred() {
  local label=$1 ax ay aw ah bx by bw bh dx dy
  read -r bx by bw bh <<<"$2"
  read -r ax ay aw ah <<<"$3"
  dx=$(((2 * bx + bw) - (2 * ax + aw)))
  dy=$(((2 * by + bh) - (2 * ay + ah)))
  if [ ${dx#-} -gt 4 ] || [ ${dy#-} -gt 4 ]; then
    problem "$label: frame $2 is not centred on $3 (off by $((dx / 2)),$((dy / 2)))"
  else
    echo "$label: centred (frame $2)"
  fi
}
# Waits until the program shows more windows than $1 (a menu that opened), up to 5 s.
windows_shown() { xdotool search --onlyvisible --class Vellora 2>/dev/null | wc -l; }
more_windows() {
  for _ in $(seq 1 50); do
    [ "$(windows_shown)" -gt "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
caption() { xprop -id "$1" _NET_WM_NAME | sed 's/^[^"]*"//; s/"$//'; }
viewable() { xwininfo -id "$1" | grep -q 'IsViewable'; }
pixel() { convert "$out/$1" -format "%[hex:u.p{$2,$3}]" info:; }

# No drive: the program's first box comes before its main window, in the middle of the screen.
export VELLORA_DRIVES=""
export QT_QPA_PLATFORM=xcb
export VELLORA_VERSION_HOST=${VELLORA_VERSION_HOST:-127.0.0.1:9} # never the internet
"$program" &
pids+=($!)
box=$(window Vellora) || { kill -0 "${pids[1]}" 2>/dev/null || exit 4; problem "no box at start"; exit 1; }
sleep 0.5
import -window root "$out/desktop-nodrive-box.png"
centred "box before the main window" "$(frame "$box")" "0 0 1024 768"
xdotool windowactivate --sync "$box" key Return
sleep 0.5

main=$(xdotool search --onlyvisible --name '^Vellora$' | head -n 1)
read -r mx my mw mh < <(frame "$main")
[ "$mw $mh" = "574 383" ] || problem "main window is ${mw}x${mh}"

# A box owned by the main window: Play without a disc.
xdotool mousemove $((mx + 46)) $((my + 330)) click 1
sleep 0.7
box=$(for id in $(xdotool search --onlyvisible --name '^Vellora$'); do [ "$id" != "$main" ] && echo "$id"; done | head -n 1)
if [ -n "$box" ]; then
  import -window root "$out/desktop-box.png"
  centred "box on the main window" "$(frame "$box")" "$mx $my $mw $mh"
  xdotool windowactivate --sync "$box" key Return
else
  problem "Play without a disc showed no box"
fi
sleep 0.3

# The converter dialog: exact caption, centred, and a minimise that does not hide the program.
xdotool mousemove $((mx + 506)) $((my + 270)) click 1 # the large "Convert MP3 to WAV" button
dialog=$(window 'MP3 to WAV\.\.\.') || problem "the converter dialog did not open"
if [ -n "${dialog:-}" ]; then
  sleep 0.5
  import -window root "$out/desktop-dialog.png"
  [ "$(caption "$dialog")" = "MP3 to WAV..." ] || problem "dialog caption is \"$(caption "$dialog")\""
  centred "converter dialog" "$(frame "$dialog")" "$mx $my $mw $mh"
  xdotool windowminimize "$dialog"
  sleep 1.5
  viewable "$dialog" || problem "the minimised dialog stayed hidden"
  viewable "$main" || problem "the main window stayed hidden after the dialog was minimised"
  xdotool windowactivate --sync "$dialog" key Escape
fi
sleep 0.5

# A toolbar button's highlight goes with its menu: File, onto the drive item, Escape twice, away.
before=$(windows_shown)
xdotool mousemove $((mx + 40)) $((my + 33)) click 1
more_windows "$before" || problem "the File menu did not open"
xdotool mousemove $((mx + 60)) $((my + 56)) # onto "Select CDROM" (empty here: no drive)
sleep 0.5
xdotool key Escape
sleep 0.2
xdotool key Escape
sleep 0.2
xdotool mousemove $((mx + 380)) $((my + 15))
sleep 0.5
import -window root "$out/desktop-toolbar.png"
colour=$(pixel desktop-toolbar.png $((mx + 12)) $((my + 27)))
[ "$colour" = "5B71A2" ] || problem "the File button keeps a highlight ($colour) after its menu closed"

[ $fail = 0 ] && echo "desktop behaviour as expected"
exit $fail
