#!/usr/bin/env bash
# Rips a generated 10-minute track to MP3 (128 and 320 kbit/s) and to WAV, and in the same run times
# lame with the same settings on the same PCM and cp of the raw data; prints the ratios.
# Usage: bench/rip/run.sh [BIN_DIR]   (BIN_DIR: the build's bin folder, default build/bin)
# RUNS=N sets the number of timed runs per command (default 3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
runs=${RUNS:-3}
for tool in "$bin/vellora-cli" "$bin/vellora-discgen"; do
  [ -x "$tool" ] || { echo "missing $tool (build vellora-cli and vellora-discgen first)" >&2; exit 1; }
done
for tool in lame hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sectors=45000 # 10 minutes at 75 sectors a second
"$bin/vellora-discgen" --out "$work/disc" --name bench "audio:$sectors" >/dev/null
export VELLORA_DRIVES="D=$work/disc/bench.cue"
cli="$bin/vellora-cli"
# lame reads the same PCM, from the WAV our rip makes (checked against lame's output below).
"$cli" rip D 1 --format wav --out "$work/ref" >/dev/null 2>&1
mkdir -p "$work/out"
lame_flags="-m j -q 2 --nores -t --noreplaygain --quiet"

echo "timing (${runs} runs per command)..." >&2
hyperfine --runs "$runs" --warmup 1 --export-json "$work/times.json" --style none \
  -n wav "$cli rip D 1 --format wav --overwrite --out $work/out" \
  -n cp "cp $work/disc/bench.bin $work/out/copy.bin" \
  -n mp3-128 "$cli rip D 1 --format mp3 --bitrate 128 --overwrite --out $work/out" \
  -n lame-128 "lame -b 128 $lame_flags '$work/ref/Track 01.wav' $work/out/lame128.mp3" \
  -n mp3-320 "$cli rip D 1 --format mp3 --bitrate 320 --overwrite --out $work/out" \
  -n lame-320 "lame -b 320 $lame_flags '$work/ref/Track 01.wav' $work/out/lame320.mp3" >/dev/null
cmp -s "$work/out/Track 01.mp3" "$work/out/lame320.mp3" && same=yes || same=NO

python3 - "$work/times.json" "$sectors" "$same" <<'PY'
import json, sys
times = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
audio = int(sys.argv[2]) / 75
print(f"track: {int(sys.argv[2])} sectors, {audio:.0f} s of audio; mean of the timed runs")
rows = [("wav", "rip to WAV"), ("cp", "cp of the raw data"), ("mp3-128", "rip to MP3 128"),
        ("lame-128", "lame -b 128"), ("mp3-320", "rip to MP3 320"), ("lame-320", "lame -b 320")]
for key, label in rows:
    print(f"  {label:<20} {times[key]:8.3f} s  {audio / times[key]:8.1f} x realtime")
def ratio(label, ours, ref, target):
    r = times[ours] / times[ref]
    print(f"  {label:<32} {r:6.3f}  (target <= {target}) {'ok' if r <= target else 'MISSED'}")
print("ratios:")
ratio("MP3 rip 128 / lame 128", "mp3-128", "lame-128", 1.05)
ratio("MP3 rip 320 / lame 320", "mp3-320", "lame-320", 1.05)
ratio("WAV rip / cp", "wav", "cp", 3)
print(f"  MP3 rip equals lame's output: {sys.argv[3]}")
PY
