#!/usr/bin/env bash
# Installs what the project needs, builds, and runs every test.
# Usage: scripts/test.sh            all tests (build/)
#        scripts/test.sh --asan     the engine and CLI tests under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#        scripts/test.sh --tsan     the threaded tests under ThreadSanitizer (build-tsan/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-all}
"$root/scripts/install-deps.sh"
case "$mode" in
  all)
    "$root/scripts/build.sh" "$root/build"
    cd "$root/build" && ctest --output-on-failure --no-tests=error -j2
    ;;
  --asan)
    "$root/scripts/build.sh" "$root/build-asan" -DVELLORA_SANITIZE=ON -DVELLORA_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
    cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure --no-tests=error -j2
    ;;
  --tsan)
    "$root/scripts/build.sh" "$root/build-tsan" -DVELLORA_TSAN=ON -DVELLORA_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
    cd "$root/build-tsan"
    if ctest -N -L threads | grep -q 'Total Tests: 0'; then
      echo "No threaded tests registered (label 'threads'); nothing to run under ThreadSanitizer."
      exit 0
    fi
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest --output-on-failure --no-tests=error -L threads -j2
    ;;
  *)
    echo "usage: scripts/test.sh [--asan|--tsan]" >&2
    exit 2
    ;;
esac
