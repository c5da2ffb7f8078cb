#!/usr/bin/env bash
# How long the program takes to close: from a click on the window's close button to the end of the
# process, fresh (nothing done) and after use (a disc read with its title lookup, a track played for a
# few seconds, played on when the close comes). Runs under Xvfb with the null sound output on a
# generated disc; the CDDB server named in the settings is a loopback port that never answers, so a
# lookup is still in flight when the window closes (the case that used to hold the close).
# Usage: bench/close/run.sh [BIN_DIR]   (BIN_DIR: the build's bin folder, default build/bin)
# RUNS=N sets the rounds (default 3); the best and the worst of each case are printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != "--inner" ]; then
  bin=$(cd "${1:-$here/../../build/bin}" && pwd)
  for tool in "$bin/Vellora" "$bin/vellora-discgen"; do
    [ -x "$tool" ] || { echo "missing $tool (build Vellora and vellora-discgen first)" >&2; exit 1; }
  done
  for tool in xvfb-run xdotool python3; do
    command -v $tool >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
  done
  exec xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1024x768x24" bash "$0" --inner "$bin"
fi
bin=$2
runs=${RUNS:-3}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
"$bin/vellora-discgen" --out "$work/disc" --name close "audio:4500" "audio:4500" >/dev/null

# A loopback port that takes connections and never answers: the lookup waits on it.
python3 - "$work/port" <<'PY' &
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(16)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = []
while True:
    c, _ = s.accept(); held.append(c)
PY
pids+=($!)
for _ in $(seq 1 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

export VELLORA_DRIVES="D=$work/disc/close.cue"
export VELLORA_AUDIO=null
export VELLORA_VERSION_HOST=127.0.0.1:$port
export QT_QPA_PLATFORM=xcb

# One run: starts the program, optionally plays, clicks close; prints the seconds to the process's end.
run_once() { # fresh|used
  local config="$work/config-$RANDOM"
  mkdir -p "$config/Vellora"
  # The CDDB server of the settings: the silent port.
  printf 'MP3BitRate=dword:128\nCDDB=sz:127.0.0.1:%s\n' "$port" >"$config/Vellora/Vellora.settings"
  XDG_CONFIG_HOME=$config XDG_DATA_HOME=$config VELLORA_CDDB_DIR=$config/cddb "$bin/Vellora" >/dev/null 2>&1 &
  local pid=$!
  local id=""
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name '^Vellora$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "the main window did not appear" >&2; kill $pid; return 1; }
  sleep 1
  if [ "$1" = used ]; then
    xdotool mousemove --window "$id" 46 330 click 1 # Play
    sleep 3
  fi
  xdotool mousemove --window "$id" 553 14
  sleep 0.3
  local t0 t1
  t0=$(date +%s.%N)
  xdotool click 1 # the close button
  wait $pid || true
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

for case in fresh used; do
  times=()
  for _ in $(seq 1 "$runs"); do
    times+=("$(run_once $case)")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v c=$case 'NR==1 {b=$1} {w=$1} END {printf "close %-5s best %.3f s  worst %.3f s\n", c, b, w}'
done
