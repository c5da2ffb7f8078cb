#!/usr/bin/env bash
# Cross-builds the engine (VLR_DLL.dll), its four layer DLLs and vellora-cli.exe for 64-bit Windows with
# mingw-w64, against the libraries scripts/windows/build-deps.sh builds once per machine. Every DLL a program
# needs lands beside it in BUILD_DIR/bin. Extra arguments go to CMake's configure step.
# Usage: scripts/windows/build.sh [BUILD_DIR] [-DOPTION=VALUE...] [--target T...]   (default: build-win64)
# Environment: VELLORA_WIN_DEPS=DIR skips build-deps.sh and builds against that prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/compiler-cache.sh"
dir=${1:-$root/build-win64}
shift || true
configure=()
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --target) shift; targets+=("$1") ;;
    *) configure+=("$1") ;;
  esac
  shift
done

# VELLORA_WIN_DEPS=DIR uses a dependency prefix built before (build-deps.sh prints its folder last).
deps=${VELLORA_WIN_DEPS:-$("$root/scripts/windows/build-deps.sh" | tail -1)}
[ -f "$deps/.complete" ] || { echo "windows: $deps is not a complete dependency prefix" >&2; exit 1; }
# Only the Windows libraries: never the machine's own pkg-config files.
export VELLORA_WIN_DEPS=$deps PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR=
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$deps" -DVELLORA_BUILD_GUI=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run.sh" "${configure[@]}"
mkdir -p "$dir/bin"
cp -u "$deps"/bin/*.dll "$dir/bin/"
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" -j"${VELLORA_JOBS:-2}" --target "${targets[@]}"
else
  cmake --build "$dir" -j"${VELLORA_JOBS:-2}"
fi
