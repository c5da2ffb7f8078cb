#!/usr/bin/env bash
# Rips a generated 10-track, 10-minute disc to MP3 128 and to FLAC level 5 with one and with two encoders,
# and in the same run encodes the same tracks one after the other with lame and flac; prints the ratios.
# Then, for information, a disc of four 4-minute tracks to FLAC with --jobs 2 against --jobs 1 (tracks far
# longer than the block pool, where the reader runs ahead through a temporary file), and the peak memory of
# a 99-track rip (/usr/bin/time -v).
# Usage: bench/pipeline/run.sh [BIN_DIR]   (BIN_DIR: the build's bin folder, default build/bin)
# RUNS=N sets the rounds (default 3). Each round runs every command once, in turn, so a busy machine slows
# all of them alike; the best time of each command is compared. The wall-clock ratios need idle cores:
# the load average is printed with them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../time_rounds.sh"
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
runs=${RUNS:-3}
for tool in "$bin/vellora-cli" "$bin/vellora-discgen"; do
  [ -x "$tool" ] || { echo "missing $tool (build vellora-cli and vellora-discgen first)" >&2; exit 1; }
done
for tool in lame flac /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tracks=()
for ((t = 0; t < 10; ++t)); do tracks+=(audio:4500); done # a minute each
"$bin/vellora-discgen" --out "$work/disc" --name bench "${tracks[@]}" >/dev/null
"$bin/vellora-discgen" --out "$work/long" --name long audio:18000 audio:18000 audio:18000 audio:18000 >/dev/null
export VELLORA_DRIVES="D=$work/disc/bench.cue;E=$work/long/long.cue" XDG_CONFIG_HOME="$work/config"
cli="$bin/vellora-cli"
# The reference tools read the same PCM, from the WAV files a rip makes.
"$cli" rip D all --offline --mode burst --format wav --out "$work/ref" >/dev/null 2>&1
out="$work/out"
mkdir -p "$out"

mp3_jobs2() { "$cli" rip D all --offline --mode burst --format mp3 --bitrate 128 --jobs 2 --overwrite --out "$out/m2"; }
mp3_jobs1() { "$cli" rip D all --offline --mode burst --format mp3 --bitrate 128 --jobs 1 --overwrite --out "$out/m1"; }
lame_seq() {
  for f in "$work"/ref/*.wav; do lame --quiet -b 128 -m j -q 2 --noreplaygain "$f" "$out/lame.mp3"; done
}
flac_jobs2() { "$cli" rip D all --offline --mode burst --format flac --jobs 2 --overwrite --out "$out/f2"; }
flac_jobs1() { "$cli" rip D all --offline --mode burst --format flac --jobs 1 --overwrite --out "$out/f1"; }
flac_seq() { for f in "$work"/ref/*.wav; do flac --silent -f -5 -o "$out/ref.flac" "$f"; done; }
flac_seq_verify() { for f in "$work"/ref/*.wav; do flac --silent -f -5 -V -o "$out/ref.flac" "$f"; done; }
long_jobs2() { "$cli" rip E all --offline --mode burst --format flac --jobs 2 --overwrite --out "$out/l2"; }
long_jobs1() { "$cli" rip E all --offline --mode burst --format flac --jobs 1 --overwrite --out "$out/l1"; }
commands=(mp3_jobs2 mp3_jobs1 lame_seq flac_jobs2 flac_jobs1 flac_seq flac_seq_verify long_jobs2 long_jobs1)

time_rounds "$runs" "$work/times" "${commands[@]}"
load=$(cut -d' ' -f1-3 /proc/loadavg)

# 99 tracks of 6 seconds to FLAC with the default workers: the peak resident memory of the process.
tracks=()
for ((t = 0; t < 99; ++t)); do tracks+=(audio:450); done
"$bin/vellora-discgen" --out "$work/disc99" --name big "${tracks[@]}" >/dev/null
VELLORA_DRIVES="D=$work/disc99/big.cue" /usr/bin/time -v "$cli" rip D all --offline --format flac --out "$out/big" \
  >/dev/null 2>"$work/rss"
rss=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/rss")
files=$(ls "$out/big" | wc -l)

awk -v runs="$runs" -v load="$load" -v rss="$rss" -v files="$files" '
{ cpu = $3 + $4
  if (!($1 in wall) || $2 < wall[$1]) wall[$1] = $2
  if (!($1 in busy) || cpu < busy[$1]) busy[$1] = cpu }
function row(label, c) { printf "  %-34s %8.3f s %8.3f s\n", label, wall[c], busy[c] }
function check(label, value, op, target) {
  ok = op == ">=" ? value >= target : value <= target
  printf "  %-44s %6.3f  (target %s %s) %s\n", label, value, op, target, ok ? "ok" : "MISSED"
}
END {
  printf "disc: 10 tracks, 600 s of audio; best of %d interleaved rounds; load average at the end: %s\n", runs, load
  printf "  %-34s %10s %10s\n", "", "wall-clock", "CPU"
  row("rip to MP3 128, --jobs 2", "mp3_jobs2"); row("rip to MP3 128, --jobs 1", "mp3_jobs1")
  row("lame -b 128, track after track", "lame_seq")
  row("rip to FLAC -5, --jobs 2", "flac_jobs2"); row("rip to FLAC -5, --jobs 1", "flac_jobs1")
  row("flac -5, track after track", "flac_seq"); row("flac -5 -V (verify, as ours)", "flac_seq_verify")
  print "ratios:"
  check("MP3: sequential lame wall / --jobs 2 wall", wall["lame_seq"] / wall["mp3_jobs2"], ">=", 1.8)
  check("MP3: --jobs 1 wall / sequential lame wall", wall["mp3_jobs1"] / wall["lame_seq"], "<=", 1.05)
  check("MP3: --jobs 2 CPU / sequential lame CPU", busy["mp3_jobs2"] / busy["lame_seq"], "<=", 1.05)
  check("FLAC: --jobs 1 CPU / flac -5 CPU", busy["flac_jobs1"] / busy["flac_seq"], "<=", 1.1)
  check("FLAC: --jobs 1 CPU / flac -5 -V CPU", busy["flac_jobs1"] / busy["flac_seq_verify"], "<=", 1.1)
  check("FLAC: sequential flac -5 wall / --jobs 2 wall", wall["flac_seq"] / wall["flac_jobs2"], ">=", 1.8)
  check("FLAC: sequential flac -5 -V wall / --jobs 2 wall", wall["flac_seq_verify"] / wall["flac_jobs2"], ">=", 1.8)
  printf "4 tracks of 4 minutes to FLAC -5: --jobs 1 wall %.3f s / --jobs 2 wall %.3f s = %.3f (information)\n",
    wall["long_jobs1"], wall["long_jobs2"], wall["long_jobs1"] / wall["long_jobs2"]
  printf "99-track rip to FLAC: %d files, peak resident memory %.1f MB (target <= 64 MB) %s\n", files,
    rss / 1024, rss / 1024 <= 64 ? "ok" : "MISSED"
}' "$work/times"
