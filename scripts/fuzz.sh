#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz (clang, ASan+UBSan) in build-fuzz/, replays every seed corpus,
# then fuzzes each target for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   SECONDS per target (default 25), TARGET e.g. cue or fuzz_cue
#                                                (default: every folder of tests/fuzz/corpus)
# Inputs found while fuzzing go to build-fuzz/fuzz-corpus/<target> (kept between runs, never into the tree);
# a crash, leak or time-out leaves its input in build-fuzz/fuzz-artifacts/<target>/ and fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/compiler-cache.sh"
seconds=${1:-25}
shift $(( $# > 0 ? 1 : 0 ))
dir=${VELLORA_FUZZ_BUILD:-$root/build-fuzz}
"$root/scripts/install-deps.sh"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" "${generator[@]}" -DVELLORA_FUZZ=ON -DVELLORA_BUILD_GUI=OFF \
  -DVELLORA_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLORA_LINE_DEBUG_INFO="${VELLORA_LINE_DEBUG_INFO:-OFF}" >/dev/null
cmake --build "$dir" -j2 --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in "$root"/tests/fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  binary=$dir/bin/fuzz_$name
  seeds=$root/tests/fuzz/corpus/$name
  found=$dir/fuzz-corpus/$name
  artifacts=$dir/fuzz-artifacts/$name/
  log=$dir/fuzz-logs/$name.log
  mkdir -p "$found" "$artifacts" "$(dirname "$log")"
  # The seeds once each, then fuzzing; the readers' own warnings on stderr are left out of the log.
  if "$binary" -runs=0 "$seeds" >"$log" 2>&1 \
    && "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts" "$found" "$seeds" >>"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz_$name: ok, ${runs:-?} runs in ${seconds} s (log: $log)"
  else
    echo "fuzz_$name: FAILED (log: $log, inputs: $artifacts)"
    tail -n 60 "$log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
