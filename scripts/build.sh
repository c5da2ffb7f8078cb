#!/usr/bin/env bash
# Configures and builds into a folder (default: build). Extra arguments go to CMake's configure step.
# Usage: scripts/build.sh [BUILD_DIR] [-DOPTION=VALUE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/compiler-cache.sh"
dir=${1:-$root/build}
shift || true
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" "${generator[@]}" "$@"
else
  cmake -S "$root" -B "$dir" "$@"
fi
cmake --build "$dir" -j"$(nproc)"
