#!/usr/bin/env bash
# The main job: installs, builds, then shows Vellora at work, on the demo disc when no real drive is present.
# With a display the GUI starts. Without one the terminal program rips every track of the disc into a folder,
# as a user would, and lists the files it wrote.
# Usage: scripts/demo.sh        (VELLORA_DEMO_OUT=DIR picks the folder; default build/demo-rip)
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
    # Its titles come from the CDDB entry made with it, unless the user's own store is chosen.
    [ -n "${VELLORA_CDDB_DIR:-}" ] || export VELLORA_CDDB_DIR="$root/build/demo/cddb"
  fi
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$root/scripts/run-gui.sh" ] && [ -x "$bin/Vellora" ]; then
  exec "$root/scripts/run-gui.sh"
fi
"$bin/vellora-cli" drives
first=$("$bin/vellora-cli" drives 2>/dev/null | awk -F: 'NR==1 {print $1}')
if [ -z "$first" ]; then
  echo "demo: no drive to rip from" >&2
  exit 1
fi
"$bin/vellora-cli" toc "$first"
out=${VELLORA_DEMO_OUT:-$root/build/demo-rip}
mkdir -p "$out"
stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT
echo
echo "Ripping every audio track of drive $first: to MP3 files in $out"
echo "  vellora-cli rip $first all --format mp3 --out \"$out\" --overwrite"
status=0
"$bin/vellora-cli" rip "$first" all --format mp3 --out "$out" --overwrite || status=$?
echo
echo "Written to $out:"
find "$out" -type f -newer "$stamp" -printf '  %P  (%s bytes)\n' | sort
exit $status
