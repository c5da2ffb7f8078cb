#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and benchmarks with. The one list for CI too.
# Usage: scripts/install-deps.sh [--windows]
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git clang-format ccache
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev
  libcdio-dev libcdio-utils libcdio-paranoia-dev
  cuetools shntool
  libmp3lame-dev lame
  libmpg123-dev mpg123
  libsndfile1-dev sox
  libcurl4-openssl-dev
  zlib1g-dev libdeflate-dev
  libdiscid-dev nlohmann-json3-dev nettle-dev
  libpulse-dev pulseaudio pulseaudio-utils
  libudev-dev
  libtag1-dev
  qt6-base-dev qt6-base-dev-tools
  xvfb xauth x11-utils imagemagick openbox xdotool python3
  hyperfine
  libflac-dev flac libebur128-dev loudgain
  libopusenc-dev libopus-dev opus-tools libvorbis-dev libogg-dev vorbis-tools
  libwavpack-dev wavpack
  desktop-file-utils appstream man-db groff-base bash-completion dpkg-dev file librsvg2-bin
)
# The Windows cross build and its tests under Wine (scripts/windows), on request: --windows.
if [ "${1:-}" = "--windows" ]; then
  packages+=(mingw-w64 wine wine64 libutfcpp-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  # dpkg's fsync after every file costs minutes on a new machine; an interrupted install is simply run again.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi
