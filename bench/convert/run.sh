#!/usr/bin/env bash
# Converts a 10-minute 44.1 kHz 16-bit stereo WAV to MP3 at 128 kbit/s and that MP3 back to WAV with
# vellora-cli, and in the same run times lame and mpg123 doing the same with the same settings;
# prints the ratios. Runs are interleaved, ours then the reference in each round, and a ratio is the
# median of the rounds' ratios. The targets are judged on CPU time (user + system): on a shared machine
# wall time mostly measures the other work; wall-time ratios are printed beside them.
# Usage: bench/convert/run.sh [BIN_DIR]   (BIN_DIR: the build's bin folder, default build/bin)
# RUNS=N: timed runs of the encoding pair (default 3); the much faster decoding pair gets 5 x RUNS.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
runs=${RUNS:-3}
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
import filecmp, os, resource, statistics, subprocess, sys, time

cli, work, audio, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
# Each pair: ours and the reference tool doing the same work; the fast decoding pair gets more runs.
pairs = [
    ("WAV to MP3 / lame", runs,
     ("convert WAV to MP3 128", [cli, "convert", f"{work}/source.wav", "--to", "mp3", "--bitrate", "128",
                                 "--overwrite", "--out", f"{work}/mp3"]),
     ("lame -b 128", ["lame", "--silent", "-b", "128", "-m", "j", "-q", "2", "--noreplaygain",
                      f"{work}/source.wav", f"{work}/ref/lame.mp3"])),
    ("MP3 to WAV / mpg123 -w", runs * 5,
     ("convert MP3 to WAV", [cli, "convert", f"{work}/mp3/source.mp3", "--to", "wav", "--overwrite",
                             "--out", f"{work}/wav"]),
     ("mpg123 -w", ["mpg123", "-q", "-w", f"{work}/ref/mpg123.wav", f"{work}/mp3/source.mp3"])),
]

def timed(argv):
    """Wall time and CPU time (user + system) of one run of argv."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

print(f"source: {audio} s of 44.1 kHz 16-bit stereo; load average {os.getloadavg()[0]:.1f} "
      f"on {os.cpu_count()} CPUs")
missed = False
for label, count, (ours_label, ours), (ref_label, ref) in pairs:
    print(f"timing {label}: {count} interleaved runs each...", file=sys.stderr)
    results = {ours_label: [], ref_label: []}
    # Interleaved, so that load from elsewhere on the machine falls on both sides; a first round warms up.
    for round in range(count + 1):
        for name, argv in ((ours_label, ours), (ref_label, ref)):
            t = timed(argv)
            if round:
                results[name].append(t)
    for name, samples in results.items():
        wall = [w for w, _ in samples]
        cpu = [c for _, c in samples]
        print(f"  {name:<24} CPU {min(cpu):8.3f} s (median {statistics.median(cpu):7.3f})   "
              f"wall {min(wall):8.3f} s (median {statistics.median(wall):7.3f})  "
              f"{audio / min(wall):7.1f} x realtime")
    # Each round's two runs met about the same load: the median of the rounds' ratios is the figure.
    pairs_cpu = [o[1] / r[1] for o, r in zip(results[ours_label], results[ref_label])]
    pairs_wall = [o[0] / r[0] for o, r in zip(results[ours_label], results[ref_label])]
    cpu_ratio, wall_ratio = statistics.median(pairs_cpu), statistics.median(pairs_wall)
    missed = missed or cpu_ratio > 1.05
    print(f"  {label:<24} {cpu_ratio:6.3f} CPU time (target <= 1.05) {'ok' if cpu_ratio <= 1.05 else 'MISSED'};"
          f" {wall_ratio:6.3f} wall time")

same_mp3 = filecmp.cmp(f"{work}/mp3/source.mp3", f"{work}/ref/lame.mp3", shallow=False)
# mpg123 writes a header of its own making; compare the samples after the 44 bytes.
with open(f"{work}/wav/source.wav", "rb") as a, open(f"{work}/ref/mpg123.wav", "rb") as b:
    same_wav = a.read()[44:] == b.read()[44:]
print(f"output: MP3 equals lame's byte for byte: {'yes' if same_mp3 else 'NO'}; "
      f"WAV samples equal mpg123's: {'yes' if same_wav else 'NO'}")
sys.exit(1 if missed else 0)
PY
