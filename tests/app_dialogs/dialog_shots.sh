#!/usr/bin/env bash
# Screenshots of every dialog page under Xvfb, to look at as a user would.
# Usage: dialog_shots.sh PATH/TO/vellora-dialog-shots OUTPUT_FOLDER
set -euo pipefail
if [ "${1:-}" != "--inner" ]; then
  mkdir -p "$2"
  exec xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 800x600x24" bash "$0" --inner "$1" "$2"
fi
export QT_QPA_PLATFORM=xcb
for kind in rip rip-progress rip-flac-progress rip-report converter converter-progress options discinfo; do
  "$2" "$kind" "$3/$kind.png"
  echo "screenshot: $3/$kind.png"
done
