#!/usr/bin/env bash
# Starts the Vellora program from a build folder. Without a real CD drive (and without VELLORA_DRIVES set
# by the caller) the demo disc of the build is mapped as drive D:, and its CDDB entry is used when the
# user's own CDDB store does not hold it.
# Usage: scripts/run-gui.sh [BUILD_DIR]      (default: build/ in the repository)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
program="$build/bin/Vellora"
if [ ! -x "$program" ]; then
  echo "run-gui: $program is missing; build first (scripts/build.sh \"$build\")" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run-gui: no display here (DISPLAY and WAYLAND_DISPLAY are empty)" >&2
  exit 2
fi
demo="$build/demo/vellora-demo.cue"
if [ -z "${VELLORA_DRIVES+x}" ] && [ -z "$(ls /dev/sr* /dev/cdrom 2>/dev/null)" ]; then
  if [ -f "$demo" ]; then
    export VELLORA_DRIVES="D=$demo"
    echo "run-gui: no CD drive here: the demo disc is in drive D:"
  else
    echo "run-gui: no CD drive and no demo disc ($demo); build the target demo_disc" >&2
  fi
fi
# The demo's titles: its CDDB entry, unless the user's store holds the disc already.
if [ "${VELLORA_DRIVES:-}" = "D=$demo" ] && [ -z "${VELLORA_CDDB_DIR:-}" ] && [ -d "$build/demo/cddb" ]; then
  store="${XDG_DATA_HOME:-$HOME/.local/share}/vellora/cddb"
  entry=$(cd "$build/demo/cddb" && find . -type f | head -n 1)
  if [ -n "$entry" ] && [ ! -f "$store/$entry" ]; then
    export VELLORA_CDDB_DIR="$build/demo/cddb"
  fi
fi
exec "$program"
