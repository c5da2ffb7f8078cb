#!/usr/bin/env bash
# Reads a 70-minute image rip (cue sheet + one FLAC file of 10 tracks) and, in the same run, decodes the
# same file with `flac -d`; prints the ratios. The target: ripping the image to WAV (decode, checksum-free
# plain reads, WAV files out: the same work as flac -d) costs at most 1.2x flac -d. `verify` (every track
# read and checksummed, nothing written) is shown beside it.
# Usage: bench/image/run.sh [BIN_DIR]   (default build/bin; needs vellora-cli and vellora-discgen:
# cmake --build build --target bench_image builds and runs it)
# RUNS=N sets the rounds (default 3); commands alternate, the best time of each is compared.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../time_rounds.sh"
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
runs=${RUNS:-3}
for tool in vellora-cli vellora-discgen; do
  [ -x "$bin/$tool" ] || { echo "missing $bin/$tool (cmake --build BUILD --target bench_image)" >&2; exit 1; }
done
command -v flac >/dev/null || { echo "missing flac (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Music rather than noise, so the FLAC is what rippers keep: the demo disc's pieces, repeated to 70 minutes.
"$bin/vellora-discgen" --demo "$work/demo" >/dev/null
sectors=315000 # 70 minutes at 75 sectors a second
mkdir -p "$work/img" "$work/out" "$work/rip"
for ((i = 0; i < 40; ++i)); do cat "$work/demo/vellora-demo.bin"; done >"$work/img/raw"
truncate -s $((sectors * 2352)) "$work/img/raw"
flac -s -5 --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 --sample-rate=44100 \
  -o "$work/img/bench.flac" "$work/img/raw"
rm "$work/img/raw"
{
  echo 'FILE "bench.flac" WAVE'
  for ((t = 0; t < 10; ++t)); do
    start=$((t * sectors / 10))
    printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n' $((t + 1)) $((start / 4500)) $((start / 75 % 60)) $((start % 75))
  done
} >"$work/img/bench.cue"
export VELLORA_DRIVES="D=$work/img/bench.cue" VELLORA_ACCURATERIP_URL=off VELLORA_CTDB_URL=off
cli="$bin/vellora-cli"

flac_d() { flac -d -s -f -o "$work/out/bench.wav" "$work/img/bench.flac"; }
rip() { "$cli" rip D all --offline --mode burst --format wav --overwrite --out "$work/rip"; }
verify() { "$cli" verify "$work/img/bench.cue"; }
commands=(flac_d rip verify)

# The rip must give flac -d's audio, track after track, for the timing to mean anything.
rip >"$work/check" 2>&1 || { cat "$work/check" >&2; exit 1; }
flac_d
cmp -s <(tail -c $((sectors * 2352)) "$work/out/bench.wav") \
  <(for f in "$work"/rip/*.wav; do tail -c +45 "$f" | head -c "$(od -An -tu4 -j40 -N4 "$f")"; done) \
  && same=yes || same=NO

time_rounds "$runs" "$work/times" "${commands[@]}"

awk -v sectors="$sectors" -v runs="$runs" -v same="$same" -v size="$(stat -c %s "$work/img/bench.flac")" '
{ cpu = $3 + $4
  if (!($1 in wall) || $2 < wall[$1]) wall[$1] = $2
  if (!($1 in busy) || cpu < busy[$1]) busy[$1] = cpu }
END {
  printf "image: cue + one FLAC of %d sectors (%d min, %.0f MB); best of %d interleaved rounds\n", sectors, sectors / 4500, size / 1e6, runs
  printf "  %-30s %10s %10s\n", "", "wall-clock", "CPU"
  printf "  %-30s %8.3f s %8.3f s\n", "flac -d", wall["flac_d"], busy["flac_d"]
  printf "  %-30s %8.3f s %8.3f s\n", "rip of the image to WAV", wall["rip"], busy["rip"]
  printf "  %-30s %8.3f s %8.3f s\n", "verify (read, checksums)", wall["verify"], busy["verify"]
  printf "rip audio identical to flac -d: %s\n", same
  r = busy["rip"] / busy["flac_d"]; w = wall["rip"] / wall["flac_d"]
  printf "rip / flac -d: CPU %.3f (target <= 1.2) %s, wall-clock %.3f\n", r, r <= 1.2 ? "ok" : "MISSED", w
  printf "verify / flac -d: CPU %.3f, wall-clock %.3f\n", busy["verify"] / busy["flac_d"], wall["verify"] / wall["flac_d"]
}' "$work/times"
