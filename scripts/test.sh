#!/usr/bin/env bash
# Installs what the project needs, builds, and runs every test.
# Usage: scripts/test.sh            all tests (build/)
#        scripts/test.sh --asan     the engine and CLI tests under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#        scripts/test.sh --tsan     the threaded tests under ThreadSanitizer (build-tsan/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/compiler-cache.sh"
mode=${1:-all}
# VELLORA_WERROR=ON in the environment makes every warning an error (CI sets it).
# VELLORA_LINE_DEBUG_INFO=ON keeps only line tables as debug information (CI: a quarter less compile time).
werror=(-DVELLORA_WERROR="${VELLORA_WERROR:-OFF}" -DVELLORA_LINE_DEBUG_INFO="${VELLORA_LINE_DEBUG_INFO:-OFF}")
"$root/scripts/install-deps.sh"
case "$mode" in
  all)
    "$root/scripts/build.sh" "$root/build" "${werror[@]}"
    cd "$root/build" && ctest --output-on-failure --no-tests=error -j2
    ;;
  --asan)
    "$root/scripts/build.sh" "$root/build-asan" -DVELLORA_SANITIZE=ON -DVELLORA_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug "${werror[@]}"
    cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure --no-tests=error -j2
    ;;
  --tsan)
    dir="$root/build-tsan"
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$root" -B "$dir" "${generator[@]}" -DVELLORA_TSAN=ON -DVELLORA_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug "${werror[@]}"
    cd "$dir"
    # Build only what the threaded tests need: each test is named after its program.
    mapfile -t targets < <(ctest -N -L threads | sed -n 's/^ *Test *#[0-9]*: *//p')
    if [ ${#targets[@]} -eq 0 ]; then
      echo "No threaded tests registered (label 'threads'); nothing to run under ThreadSanitizer."
      exit 0
    fi
    cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" vellora-cli vellora-discgen demo_disc
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest --output-on-failure --no-tests=error -L threads -j2
    ;;
  *)
    echo "usage: scripts/test.sh [--asan|--tsan]" >&2
    exit 2
    ;;
esac
