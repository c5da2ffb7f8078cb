#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the project's own Wine prefix (created on first use, ~6 s).
# CMake's cross-compiling emulator of the Windows build: ctest runs every test through it.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vellora/wine64}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$WINEPREFIX")"
exec wine "$@"
