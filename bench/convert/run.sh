#!/usr/bin/env bash
# Converts a 10-minute 44.1 kHz 16-bit stereo WAV to MP3 at 128 kbit/s and that MP3 back to WAV with
# vellora-cli, and in the same run times lame and mpg123 doing the same with the same settings;
# prints the ratios.
# Usage: bench/convert/run.sh [BIN_DIR]   (BIN_DIR: the build's bin folder, default build/bin)
# RUNS=N: rounds of the encoding pair (default 3); the much faster decoding pair gets 5 x N.
# Each round runs ours, then the reference, after one warm-up round; a ratio is the median over the
# rounds of ours / reference, so load from elsewhere on the machine falls on both sides of each figure.
# Targets are judged on CPU time (user + system: what the work costs, whatever else the machine runs);
# wall-clock ratios are printed beside them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
runs=${RUNS:-3}
[ -x "$bin/vellora-cli" ] || { echo "missing $bin/vellora-cli (build vellora-cli first)" >&2; exit 1; }
for tool in lame mpg123 sox; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=600
# Music-like load for the encoder: independent pink noise per channel under a slow swell, plus a tone.
sox -n -r 44100 -c 2 -b 16 "$work/source.wav" synth "$seconds" pinknoise pinknoise \
  synth "$seconds" sine mix 220-880 tremolo 0.5 40 gain -6
export VELLORA_DRIVES= # no drive scan at start
cli="$bin/vellora-cli"
mkdir -p "$work/mp3" "$work/wav" "$work/ref"
"$cli" convert "$work/source.wav" --to mp3 --bitrate 128 --out "$work/mp3" >/dev/null 2>&1

to_mp3() { "$cli" convert "$work/source.wav" --to mp3 --bitrate 128 --overwrite --out "$work/mp3"; }
lame_128() { lame --silent -b 128 -m j -q 2 --noreplaygain "$work/source.wav" "$work/ref/lame.mp3"; }
to_wav() { "$cli" convert "$work/mp3/source.mp3" --to wav --overwrite --out "$work/wav"; }
mpg123_w() { mpg123 -q -w "$work/ref/mpg123.wav" "$work/mp3/source.mp3"; }

# pair OURS REFERENCE ROUNDS: a line per timed run: round, command, wall seconds, user, system.
TIMEFORMAT='%R %U %S'
pair() {
  local round c real user sys
  for ((round = 0; round <= $3; ++round)); do
    echo "$1 / $2: round $round of $3..." >&2
    for c in "$1" "$2"; do
      { time "$c" >/dev/null 2>&1; } 2>"$work/one"
      read -r real user sys <"$work/one"
      ((round == 0)) || echo "$round $c $real $user $sys" >>"$work/times"
    done
  done
}
pair to_mp3 lame_128 "$runs"
pair to_wav mpg123_w $((runs * 5))
cmp -s "$work/mp3/source.mp3" "$work/ref/lame.mp3" && same_mp3=yes || same_mp3=NO
# mpg123 writes a header of its own making: compare the samples after the 44 header bytes.
cmp -s <(tail -c +45 "$work/wav/source.wav") <(tail -c +45 "$work/ref/mpg123.wav") && same_wav=yes || same_wav=NO

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Per round of a pair: ours / reference, CPU time then wall-clock.
ratios() {
  awk -v a="$1" -v b="$2" '$2 == a { cw[$1] = $3; cc[$1] = $4 + $5 } $2 == b { rw[$1] = $3; rc[$1] = $4 + $5 }
    END { for (r in cc) if (r in rc) print cc[r] / rc[r], cw[r] / rw[r] }' "$work/times"
}
row() {
  local cpu wall
  cpu=$(awk -v c="$2" '$2 == c { print $4 + $5 }' "$work/times" | median)
  wall=$(awk -v c="$2" '$2 == c { print $3 }' "$work/times" | median)
  awk -v l="$1" -v c="$cpu" -v w="$wall" -v s="$seconds" \
    'BEGIN { printf "  %-24s %8.3f s %10.3f s %9.1f x realtime\n", l, c, w, s / w }'
}
missed=0
judge() {
  local cpu wall
  cpu=$(ratios "$2" "$3" | awk '{ print $1 }' | median)
  wall=$(ratios "$2" "$3" | awk '{ print $2 }' | median)
  awk -v l="$1" -v r="$cpu" -v w="$wall" 'BEGIN {
    printf "  %-24s %6.3f  (target <= 1.05) %-6s  wall-clock %6.3f\n", l, r, r <= 1.05 ? "ok" : "MISSED", w
    exit r > 1.05 }' || missed=1
}

printf "source: %d s of 44.1 kHz 16-bit stereo; medians of interleaved rounds; load average %s\n" \
  "$seconds" "$(cut -d' ' -f1 /proc/loadavg)"
printf "  %-24s %10s %12s\n" "" "CPU" "wall-clock"
row "convert WAV to MP3 128" to_mp3
row "lame -b 128" lame_128
row "convert MP3 to WAV" to_wav
row "mpg123 -w" mpg123_w
echo "ratios of CPU time (user + system; steady on a shared machine):"
judge "WAV to MP3 / lame" to_mp3 lame_128
judge "MP3 to WAV / mpg123 -w" to_wav mpg123_w
echo "  MP3 equals lame's output byte for byte: $same_mp3; WAV samples equal mpg123's: $same_wav"
exit "$missed"
