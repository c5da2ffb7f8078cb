#!/usr/bin/env bash
# The Windows build under Wine: builds it (scripts/windows/build.sh), runs the engine's and the layers' unit
# tests through ctest (Wine is the cross-compiling emulator), then rips the demo disc to MP3 and to WAV with
# vellora-cli.exe and compares every file byte for byte with the Linux build's rip of the same disc.
# Usage: scripts/windows/test.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR]   (defaults: build-win64, build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
win=${1:-$root/build-win64}
linux=${2:-$root/build}
"$root/scripts/install-deps.sh" --windows
"$root/scripts/windows/build.sh" "$win" -DVELLORA_WERROR="${VELLORA_WERROR:-OFF}"

export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vellora/wine64}
mkdir -p "$(dirname "$WINEPREFIX")"
# A new prefix is made before any test starts, and alone, so no test pays for making it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$root/scripts/windows/wine-run.sh" wineboot --init >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi
# One persistent Wine server for the run: each test program then starts in a fraction of a second. One that
# is running already (exit status 2) serves as well, and is left running.
if wineserver -p 2>/dev/null; then
  trap 'wineserver -k 2>/dev/null || true' EXIT
fi
# The first program of a Wine session starts Wine's own background processes, which inherit its output: run
# under ctest, that is ctest's pipe, which then never ends, so the first test (test_common in every measured
# run) "hung" after passing until its time-out. A first program of our own, its output nowhere, starts them.
timeout 60 "$root/scripts/windows/wine-run.sh" cmd /c exit >/dev/null 2>&1 </dev/null || true
start=$SECONDS
# Now and then a test program under Wine prints GoogleTest's PASSED summary and then does not exit (seen in
# about one run of forty, in programs with and without threads of ours): such a timeout is run once more.
# A failure is never repeated.
(cd "$win" && ctest --output-on-failure --no-tests=error -j2 --repeat after-timeout:2)
echo "windows: the unit tests passed under Wine in $((SECONDS - start)) s"

# The same disc image, the same titles, no lookup leaving the machine: the two rips must agree to the byte.
if [ ! -x "$linux/bin/vellora-cli" ] || [ ! -f "$linux/demo/vellora-demo.cue" ]; then
  "$root/scripts/build.sh" "$linux"
fi
out="$win/demo-compare"
rm -rf "$out"
export VELLORA_DRIVES="D=$linux/demo/vellora-demo.cue"
export VELLORA_CDDB_DIR="$out/cddb"
export VELLORA_ACCURATERIP_URL=off VELLORA_CTDB_URL=off VELLORA_MUSICBRAINZ_URL=http://127.0.0.1:9 \
  VELLORA_COVERART_URL=http://127.0.0.1:9 VELLORA_CDDB_URL=http://127.0.0.1:9
mkdir -p "$out"
cp -r "$linux/demo/cddb" "$VELLORA_CDDB_DIR" 2>/dev/null || true
for format in mp3 wav; do
  "$linux/bin/vellora-cli" rip D all --format "$format" --out "$out/linux-$format" --overwrite >/dev/null
  "$root/scripts/windows/wine-run.sh" "$win/bin/vellora-cli.exe" rip D all --format "$format" \
    --out "$out/windows-$format" --overwrite >/dev/null
  (cd "$out/linux-$format" && find . -type f | sort) >"$out/linux-$format.list"
  (cd "$out/windows-$format" && find . -type f | sort) >"$out/windows-$format.list"
  if ! diff -u "$out/linux-$format.list" "$out/windows-$format.list"; then
    echo "windows: the $format rips wrote different files" >&2
    exit 1
  fi
  count=0
  while read -r file; do
    if [ "$(basename "$file")" = rip.log ]; then
      # The log says when, by which reader and under which path: the rest must agree.
      strip() { sed -E '/^(Date|Secure reads):/d; /^Track +[0-9]+  /d' "$1"; }
      diff <(strip "$out/linux-$format/$file") <(strip "$out/windows-$format/$file")
    else
      cmp "$out/linux-$format/$file" "$out/windows-$format/$file"
    fi
    count=$((count + 1))
  done <"$out/linux-$format.list"
  [ "$count" -gt 0 ] || { echo "windows: the $format rip wrote no file" >&2; exit 1; }
  echo "windows: $count $format files of the demo disc equal the Linux build's"
done
