#!/usr/bin/env bash
# The main job: installs, builds, then shows Vellora on the demo disc when no real drive is present.
# With a display the GUI starts; without one the terminal program lists the drives and the demo's tracks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
bin="$root/build/bin"
demo="$root/build/demo/vellora-demo.cue"
if [ -z "${VELLORA_DRIVES+x}" ]; then
  if [ -z "$(ls /dev/sr* /dev/cdrom 2>/dev/null)" ]; then
    export VELLORA_DRIVES="D=$demo"
    echo "No CD drive here: the demo disc is in drive D:"
  fi
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$root/scripts/run-gui.sh" ] && [ -x "$bin/Vellora" ]; then
  exec "$root/scripts/run-gui.sh"
fi
"$bin/vellora-cli" drives
first=$("$bin/vellora-cli" drives 2>/dev/null | awk -F: 'NR==1 {print $1}')
[ -n "$first" ] && "$bin/vellora-cli" toc "$first"
