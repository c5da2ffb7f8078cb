#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks it as a user meets it: the installed programs run
# (without the build tree), the engine's header and pkg-config file build a program, the desktop entry and
# AppStream file validate, both manual pages render without a warning, and the Debian package is built and
# shown. Installing the package itself is left to a person (it changes the machine).
# Usage: scripts/check-install.sh [BUILD_DIR]      (default: build/, built already)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
step() { printf '== %s\n' "$*"; }
fail() {
  printf 'check-install: %s\n' "$*" >&2
  exit 1
}

step "cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "install failed"; }
cli="$prefix/bin/vellora-cli"
gui="$prefix/bin/vellora"
[ -x "$cli" ] || fail "no $cli"

# The installed programs only: a copy of the demo disc, settings and stores of their own, no network.
cp "$build/demo/vellora-demo.cue" "$build/demo/vellora-demo.bin" "$tmp/"
export VELLORA_DRIVES="D=$tmp/vellora-demo.cue"
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" VELLORA_CDDB_DIR="$tmp/cddb"
export VELLORA_AUDIO=null VELLORA_VERSION_HOST=127.0.0.1:9
# The demo's titles are in the local store, so the GUI's title lookup never asks a server.
mkdir -p "$VELLORA_CDDB_DIR"
cp -r "$build/demo/cddb/." "$VELLORA_CDDB_DIR/"
unset LD_LIBRARY_PATH

step "the installed vellora-cli finds the installed engine"
ldd "$cli" | grep -q "libVLR_DLL.so => $prefix/" || { ldd "$cli"; fail "vellora-cli does not load the installed engine"; }
step "vellora-cli --version"
"$cli" --version
step "vellora-cli toc D (the demo disc)"
"$cli" toc D

if [ -x "$gui" ]; then
  step "vellora --version without a display"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" --version
  step "the installed GUI runs offscreen for a second"
  status=0
  QT_QPA_PLATFORM=offscreen timeout 1 "$gui" >"$tmp/gui.log" 2>&1 || status=$?
  [ $status -eq 124 ] || { cat "$tmp/gui.log"; fail "the GUI ended with status $status before its second was up"; }
  [ -f "$prefix/share/vellora/vellora.html" ] || fail "no user guide in share/vellora"
  step "desktop entry and AppStream metadata"
  desktop-file-validate "$prefix/share/applications/io.vellora.Vellora.desktop"
  appstreamcli validate --no-net "$prefix/share/metainfo/io.vellora.Vellora.metainfo.xml"
  for size in 16 22 24 32 48 64 128 256; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/io.vellora.Vellora.png" ] || fail "no ${size}px icon"
  done
  rsvg-convert -w 128 -h 128 -o "$tmp/icon.png" "$prefix/share/icons/hicolor/scalable/apps/io.vellora.Vellora.svg" \
    || fail "the scalable icon does not render"
fi

step "manual pages render without warnings"
for page in "$prefix"/share/man/man1/*.1; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$tmp/page.txt" 2>"$tmp/warnings.txt"
  [ ! -s "$tmp/warnings.txt" ] || { cat "$tmp/warnings.txt"; fail "$(basename "$page") has warnings"; }
  for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS"; do
    grep -q "^$section" "$tmp/page.txt" || fail "$(basename "$page") has no $section section"
  done
  printf '%s: %s lines\n' "$(basename "$page")" "$(wc -l <"$tmp/page.txt")"
done

step "a C program built against the installed header and vellora-engine.pc"
pc=$(find "$prefix" -name vellora-engine.pc | head -n 1)
[ -n "$pc" ] || fail "no vellora-engine.pc"
cat >"$tmp/probe.c" <<'PROBE'
#include <vlr_dll.h>
#include <stdio.h>
int main(void)
{
    char letters[26];
    if (!VLRDLL_OnInit())
        return 1;
    int count = VLRDLL_GetCDROMs(letters);
    printf("%d drive(s), first %c:\n", count, count > 0 ? letters[0] : '-');
    VLRDLL_OnExit();
    return count == 1 && letters[0] == 'D' ? 0 : 1;
}
PROBE
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -o "$tmp/probe" "$tmp/probe.c" \
  $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs vellora-engine)
"$tmp/probe"

step "Debian package"
rm -f "$build"/vellora_*.deb
(cd "$build" && cpack -G DEB >"$tmp/cpack.log") || { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(ls "$build"/vellora_*.deb)
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "the package's dependencies were not computed"
echo "check-install: all good ($deb)"
