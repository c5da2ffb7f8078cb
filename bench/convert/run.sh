#!/usr/bin/env bash
# Converts a 10-minute 44.1 kHz 16-bit stereo WAV to MP3 at 128 kbit/s and that MP3 back to WAV with
# vellora-cli, and in the same run times lame and mpg123 doing the same with the same settings;
# prints the ratios.
# Usage: bench/convert/run.sh [BIN_DIR]   (BIN_DIR: the build's bin folder, default build/bin)
# RUNS=N sets the number of timed runs per command (default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
runs=${RUNS:-5}
[ -x "$bin/vellora-cli" ] || { echo "missing $bin/vellora-cli (build vellora-cli first)" >&2; exit 1; }
for tool in lame mpg123 sox python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=600
# Music-like load for the encoder: independent pink noise per channel under a slow swell, plus a tone.
sox -n -r 44100 -c 2 -b 16 "$work/source.wav" synth "$seconds" pinknoise pinknoise \
  synth "$seconds" sine mix 220-880 tremolo 0.5 40 gain -6
export VELLORA_DRIVES= # no drive scan at start
mkdir -p "$work/mp3" "$work/wav" "$work/ref"
"$bin/vellora-cli" convert "$work/source.wav" --to mp3 --bitrate 128 --out "$work/mp3" 2>/dev/null

python3 - "$bin/vellora-cli" "$work" "$seconds" "$runs" <<'PY'
import filecmp, statistics, subprocess, sys, time

cli, work, audio, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
commands = {
    "to-mp3": [cli, "convert", f"{work}/source.wav", "--to", "mp3", "--bitrate", "128", "--overwrite",
               "--out", f"{work}/mp3"],
    "lame": ["lame", "--silent", "-b", "128", "-m", "j", "-q", "2", "--noreplaygain", f"{work}/source.wav",
             f"{work}/ref/lame.mp3"],
    "to-wav": [cli, "convert", f"{work}/mp3/source.mp3", "--to", "wav", "--overwrite", "--out", f"{work}/wav"],
    "mpg123": ["mpg123", "-q", "-w", f"{work}/ref/mpg123.wav", f"{work}/mp3/source.mp3"],
    "cli-start": [cli, "--help"],
}
times = {name: [] for name in commands}
print(f"timing: {runs} runs per command, interleaved...", file=sys.stderr)
# Interleaved rounds, so that load from elsewhere on the machine falls on both sides of each ratio.
for _ in range(runs + 1):
    for name, argv in commands.items():
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times[name].append(time.perf_counter() - start)
times = {name: t[1:] for name, t in times.items()}  # the first round warms the caches

print(f"source: {audio} s of 44.1 kHz 16-bit stereo; fastest and median of {runs} runs")
rows = [("to-mp3", "convert WAV to MP3 128"), ("lame", "lame -b 128"),
        ("to-wav", "convert MP3 to WAV"), ("mpg123", "mpg123 -w"), ("cli-start", "vellora-cli --help")]
for key, label in rows:
    best, median = min(times[key]), statistics.median(times[key])
    print(f"  {label:<24} {best:8.3f} s  (median {median:7.3f} s)  {audio / best:8.1f} x realtime")
missed = False
def ratio(label, ours, ref, target):
    global missed
    # The fastest run is the one least disturbed by other work on the machine.
    r = min(times[ours]) / min(times[ref])
    missed = missed or r > target
    print(f"  {label:<28} {r:6.3f}  (target <= {target}) {'ok' if r <= target else 'MISSED'}")
print("ratios (fastest runs):")
ratio("WAV to MP3 / lame", "to-mp3", "lame", 1.05)
ratio("MP3 to WAV / mpg123 -w", "to-wav", "mpg123", 1.05)
same_mp3 = filecmp.cmp(f"{work}/mp3/source.mp3", f"{work}/ref/lame.mp3", shallow=False)
# mpg123 writes a header of its own making; compare the samples after the 44 bytes.
with open(f"{work}/wav/source.wav", "rb") as a, open(f"{work}/ref/mpg123.wav", "rb") as b:
    same_wav = a.read()[44:] == b.read()[44:]
print(f"  MP3 equals lame's output: {'yes' if same_mp3 else 'NO'}; "
      f"WAV samples equal mpg123's: {'yes' if same_wav else 'NO'}")
sys.exit(1 if missed else 0)
PY
