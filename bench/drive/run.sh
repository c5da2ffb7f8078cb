#!/usr/bin/env bash
# Rips from the emulated drive (tools/emudrive) reading at a real drive's speed, through libcdio's Linux
# driver: a whole 10-track disc to FLAC and to MP3 (--jobs default) against the time the drive needs to
# read the disc once (targets: 1.05, encoding hidden behind reading); a verify rip of a disc our own
# database on 127.0.0.1 confirms against a burst rip (target 1.05); and a verify rip of a disc with one
# track the drive reads wrong (jitter), where only that track may be read again.
# Usage: bench/drive/run.sh [BIN_DIR]   (default build/bin; needs vellora-cli, vellora-discgen,
# vellora-bench-ar-serve and libvellora-emudrive.so: cmake --build build --target bench_drive)
# SPEED=N sectors a second (default 3000, 40x); MINUTES=N per track (default 1).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
speed=${SPEED:-3000}
sectors=$((${MINUTES:-1} * 4500))
for tool in vellora-cli vellora-discgen vellora-bench-ar-serve libvellora-emudrive.so; do
  [ -e "$bin/$tool" ] || { echo "missing $bin/$tool (cmake --build BUILD --target bench_drive)" >&2; exit 1; }
done

work=$(mktemp -d)
server=
trap 'unset LD_PRELOAD VELLORA_EMUDRIVE; [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
tracks=()
for ((i = 0; i < 10; ++i)); do tracks+=("audio:$sectors:tone"); done
"$bin/vellora-discgen" --out "$work/disc" --name bench "${tracks[@]}" >/dev/null
# The database's entry is computed from the image, so it holds the disc's true checksums.
VELLORA_DRIVES="D=$work/disc/bench.cue" "$bin/vellora-bench-ar-serve" >"$work/port" &
server=$!
for ((i = 0; i < 100; ++i)); do [ -s "$work/port" ] && break; sleep 0.1; done

export LD_PRELOAD="$bin/libvellora-emudrive.so" VELLORA_EMUDRIVE="$work/drive.conf" VELLORA_DRIVES="D=/dev/sr0"
export VELLORA_ACCURATERIP_URL="http://127.0.0.1:$(head -1 "$work/port")"
export VELLORA_CTDB_URL=off # its checksums are still computed during every rip
describe() { printf 'cue = %s\nspeed = %s\nlog = %s\n%s\n' "$work/disc/bench.cue" "$speed" "$work/log" "${1:-}" >"$work/drive.conf"; }
cli="$bin/vellora-cli"
seconds() { local start end; start=$(date +%s.%N); "$@" >"$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'; }

describe
total=$((sectors * 10))
once=$(awk -v t="$total" -v s="$speed" 'BEGIN { printf "%.3f", t / s }')
flac=$(seconds "$cli" rip D all --offline --mode burst --format flac --overwrite --out "$work/flac")
mp3=$(seconds "$cli" rip D all --offline --mode burst --format mp3 --overwrite --out "$work/mp3")
burst=$(seconds "$cli" rip D all --offline --format wav --overwrite --out "$work/burst" --mode burst)
verify=$(seconds "$cli" rip D all --offline --format wav --overwrite --out "$work/verify" --mode verify)
grep -q "all 10 tracks accurate" "$work/out" || { cat "$work/out" >&2; echo "not verified" >&2; exit 1; }

# One track read wrong (its sector 1000 jitters on every read): only it is read again.
describe "jitter = $((sectors * 4 + 1000))"
rm -f "$work/log"
"$cli" rip D all --offline --format wav --overwrite --out "$work/bad" --mode verify >/dev/null 2>&1 || true
reread=$(awk -v n="$sectors" '/^READ CD/ { t = int($3 / n) + 1; c[t] += $4 } END {
  for (t = 1; t <= 10; ++t) if (c[t] > 1.5 * n) printf "%d ", t }' "$work/log")

awk -v once="$once" -v flac="$flac" -v mp3="$mp3" -v burst="$burst" -v verify="$verify" -v speed="$speed" \
  -v total="$total" -v reread="$reread" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  printf "disc: 10 tracks, %d sectors (%d s of audio); drive: %d sectors/s (%.0fx); load %s\n", total, total / 75, speed, speed / 75, load
  printf "  reading the disc once            %8.3f s\n", once
  printf "  rip to FLAC (--jobs default)     %8.3f s   ratio %.3f (target <= 1.05) %s\n", flac, flac / once, flac / once <= 1.05 ? "ok" : "MISSED"
  printf "  rip to MP3 (--jobs default)      %8.3f s   ratio %.3f (target <= 1.05) %s\n", mp3, mp3 / once, mp3 / once <= 1.05 ? "ok" : "MISSED"
  printf "  burst rip (WAV)                  %8.3f s\n", burst
  printf "  verify rip (WAV), all accurate   %8.3f s   verify / burst %.3f (target <= 1.05) %s\n", verify, verify / burst, verify / burst <= 1.05 ? "ok" : "MISSED"
  printf "  one bad track: read again: track(s) %s(target: 5 only) %s\n", reread, reread == "5 " ? "ok" : "MISSED"
}'
