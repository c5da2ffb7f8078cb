#!/usr/bin/env bash
# Rips a generated 10-minute track to MP3 (128 and 320 kbit/s) and to WAV, and in the same run times
# lame with the same settings on the same PCM and cp of the raw data; prints the ratios.
# Usage: bench/rip/run.sh [BIN_DIR]   (BIN_DIR: the build's bin folder, default build/bin)
# RUNS=N sets the rounds (default 5). Each round runs every command once, in turn, so a busy machine
# slows all of them alike; the best time of each command is compared, as CPU time (user + system:
# what the work costs, whatever else the machine runs) and as wall-clock time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../time_rounds.sh"
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
runs=${RUNS:-5}
for tool in "$bin/vellora-cli" "$bin/vellora-discgen"; do
  [ -x "$tool" ] || { echo "missing $tool (build vellora-cli and vellora-discgen first)" >&2; exit 1; }
done
command -v lame >/dev/null || { echo "missing lame (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sectors=45000 # 10 minutes at 75 sectors a second
"$bin/vellora-discgen" --out "$work/disc" --name bench "audio:$sectors" >/dev/null
export VELLORA_DRIVES="D=$work/disc/bench.cue"
cli="$bin/vellora-cli"
# lame reads the same PCM, from the WAV our rip makes (its output is checked against ours below).
"$cli" rip D 1 --offline --mode burst --format wav --out "$work/ref" >/dev/null 2>&1
ref="$work/ref/Track 01.wav"
out="$work/out"
mkdir -p "$out"
# The CLI rips through the converter's encoder: lame's defaults at quality 2, with the Info tag.
flags=(-m j -q 2 --noreplaygain --quiet)

wav() { "$cli" rip D 1 --offline --mode burst --format wav --overwrite --out "$out"; }
copy() { cp "$work/disc/bench.bin" "$out/copy.bin"; }
mp3_128() { "$cli" rip D 1 --offline --mode burst --format mp3 --bitrate 128 --overwrite --out "$out"; }
lame_128() { lame -b 128 "${flags[@]}" "$ref" "$out/lame128.mp3"; }
mp3_320() { "$cli" rip D 1 --offline --mode burst --format mp3 --bitrate 320 --overwrite --out "$out"; }
lame_320() { lame -b 320 "${flags[@]}" "$ref" "$out/lame320.mp3"; }
commands=(wav copy mp3_128 lame_128 mp3_320 lame_320)

# Each round runs every command once, in turn; a line per run: command, wall seconds, CPU seconds.
time_rounds "$runs" "$work/times" "${commands[@]}"
cmp -s "$out/Track 01.mp3" "$out/lame320.mp3" && same=yes || same=NO

awk -v sectors="$sectors" -v same="$same" -v runs="$runs" '
{ cpu = $3 + $4
  if (!($1 in wall) || $2 < wall[$1]) wall[$1] = $2
  if (!($1 in busy) || cpu < busy[$1]) busy[$1] = cpu }
function row(label, c) {
  printf "  %-20s %8.3f s %8.3f s %9.1f x realtime\n", label, wall[c], busy[c], audio / wall[c]
}
function ratio(label, a, b, target,   r, w) {
  r = busy[a] / busy[b]; w = wall[a] / wall[b]
  printf "  %-24s %6.3f  (target <= %s) %-6s  wall-clock %6.3f\n", label, r, target, r <= target ? "ok" : "MISSED", w
}
END {
  audio = sectors / 75
  printf "track: %d sectors, %d s of audio; best of %d interleaved rounds\n", sectors, audio, runs
  printf "  %-20s %10s %10s\n", "", "wall-clock", "CPU"
  row("rip to WAV", "wav"); row("cp of the raw data", "copy")
  row("rip to MP3 128", "mp3_128"); row("lame -b 128", "lame_128")
  row("rip to MP3 320", "mp3_320"); row("lame -b 320", "lame_320")
  print "ratios of CPU time (user + system; steady on a shared machine):"
  ratio("MP3 rip 128 / lame 128", "mp3_128", "lame_128", 1.05)
  ratio("MP3 rip 320 / lame 320", "mp3_320", "lame_320", 1.05)
  ratio("WAV rip / cp", "wav", "copy", 3)
  printf "  MP3 rip equals lame output: %s\n", same
}' "$work/times"
