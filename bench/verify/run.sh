#!/usr/bin/env bash
# Rips a clean generated 10-track disc in verify mode (checksums of every track, the AccurateRip lookup
# from a database of our own on 127.0.0.1 that confirms every track, log and cue sheet) and as a plain
# burst rip, in the same run; prints the ratio. The target: verify costs at most 1.1x the burst rip.
# Usage: bench/verify/run.sh [BIN_DIR]   (default build/bin; needs vellora-cli, vellora-discgen and
# vellora-bench-ar-serve: cmake --build build --target bench_verify builds and runs it)
# RUNS=N sets the rounds (default 5); commands alternate, the best time of each is compared.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../time_rounds.sh"
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
runs=${RUNS:-5}
for tool in vellora-cli vellora-discgen vellora-bench-ar-serve; do
  [ -x "$bin/$tool" ] || { echo "missing $bin/$tool (cmake --build BUILD --target bench_verify)" >&2; exit 1; }
done

work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
sectors=4500 # a minute a track, 10 tracks
tracks=()
for ((i = 0; i < 10; ++i)); do tracks+=("audio:$sectors"); done
"$bin/vellora-discgen" --out "$work/disc" --name bench "${tracks[@]}" >/dev/null
export VELLORA_DRIVES="D=$work/disc/bench.cue"
"$bin/vellora-bench-ar-serve" >"$work/port" &
server=$!
for ((i = 0; i < 100; ++i)); do [ -s "$work/port" ] && break; sleep 0.1; done
export VELLORA_ACCURATERIP_URL="http://127.0.0.1:$(head -1 "$work/port")"
export VELLORA_CTDB_URL=off # its checksums are still computed during every rip
cli="$bin/vellora-cli"

burst() { "$cli" rip D all --offline --mode burst --format wav --jobs 1 --overwrite --out "$work/burst"; }
verify() { "$cli" rip D all --offline --format wav --jobs 1 --overwrite --out "$work/verify" --mode verify; }
commands=(burst verify)

# The verify rip must really be verified (every track confirmed) for the timing to mean anything.
verify >"$work/check" 2>&1 || { cat "$work/check" >&2; exit 1; }
grep -q "all 10 tracks accurate" "$work/check" || { cat "$work/check" >&2; echo "not verified" >&2; exit 1; }

time_rounds "$runs" "$work/times" "${commands[@]}"

awk -v sectors="$sectors" -v runs="$runs" '
{ cpu = $3 + $4
  if (!($1 in wall) || $2 < wall[$1]) wall[$1] = $2
  if (!($1 in busy) || cpu < busy[$1]) busy[$1] = cpu }
END {
  printf "disc: 10 tracks of %d sectors (%d s of audio); best of %d interleaved rounds\n", sectors, sectors * 10 / 75, runs
  printf "  %-26s %10s %10s\n", "", "wall-clock", "CPU"
  printf "  %-26s %8.3f s %8.3f s\n", "burst rip (WAV)", wall["burst"], busy["burst"]
  printf "  %-26s %8.3f s %8.3f s\n", "verify rip (WAV), all ok", wall["verify"], busy["verify"]
  r = busy["verify"] / busy["burst"]; w = wall["verify"] / wall["burst"]
  printf "verify / burst: CPU %.3f (target <= 1.1) %s, wall-clock %.3f\n", r, r <= 1.1 ? "ok" : "MISSED", w
}' "$work/times"
