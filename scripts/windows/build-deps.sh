#!/usr/bin/env bash
# Builds the libraries the Windows engine needs, from Debian's own source packages, with mingw-w64.
# The result is a prefix outside the repository, keyed by the source versions and this script, so later runs
# on the same machine reuse it. Prints the prefix on the last line of stdout.
# Usage: scripts/windows/build-deps.sh   (env: VELLORA_WIN_DEPS_ROOT, default /var/cache/vellora)
set -Eeuo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cache=${VELLORA_WIN_DEPS_ROOT:-/var/cache/vellora}
triplet=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=$(nproc)
# Source package, version pinned to what Debian 12 serves (the key changes when one does).
packages=(zlib=1:1.2.13.dfsg-1 libdeflate lame mpg123 libsndfile libcdio curl flac taglib libebur128 nlohmann-json3
  googletest)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
log() { echo "[win-deps] $*" >&2; }

# apt-get source needs deb-src entries: mirror the machine's own binary entries as source entries.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/vellora-deb-src.sources
  [ -f "$list" ] && return 0
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$list" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee "${list%.sources}.list" >/dev/null
  fi
  $SUDO apt-get update -qq
}

src="$cache/src"
mkdir -p "$src"
ensure_deb_src
# Downloads what the archive serves of a source package (the newest version it has; some detached signatures
# and Debian tarballs are missing, so apt-get's status says little) and prints that version.
fetch() { # name [pinned-version]
  local name=$1 pinned=${2:-} v upstream
  local candidates=$pinned
  [ -n "$candidates" ] || candidates=$(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -rVu)
  for v in $candidates; do
    upstream=${v#*:}
    upstream=${upstream%-*}
    if ! ls "$src/${name}_${upstream}".orig.tar.* >/dev/null 2>&1; then
      (cd "$src" && apt-get source -d -qq "$name=$v" >/dev/null 2>&1) || true
    fi
    if ls "$src/${name}_${upstream}".orig.tar.* >/dev/null 2>&1; then
      echo "$v"
      return 0
    fi
  done
  log "the archive serves no source of $name"
  return 1
}
versions=()
for p in "${packages[@]}"; do
  name=${p%%=*}
  pinned=""
  [ "$name" = "$p" ] || pinned=${p#*=}
  versions+=("$name=$(fetch "$name" "$pinned")")
done
key=$( (printf '%s\n' "${versions[@]}"; cat "$0" "$toolchain") | sha256sum | cut -c1-12)
prefix="$cache/win64-deps-$key"
if [ -f "$prefix/.complete" ]; then
  log "reusing $prefix"
  echo "$prefix"
  exit 0
fi
mkdir -p "$prefix" "$cache/build-$key"
work="$cache/build-$key"
started=$(date +%s)

# Patches of Debian's series this build leaves out; prints why, or nothing for a patch that applies. The
# autotools libraries are built with the release's shipped configure and Makefile.in (Debian regenerates
# them; that would need autoconf, automake and libtool here): a patch to their inputs alone would only make
# the shipped files stale, and make would then ask for automake.
skipped() { # name patch-file
  local name=$1 file=$2
  case $name/${file##*/} in
    curl/90_gnutls.patch | curl/99_nss.patch)
      echo "renames the library for Debian's GnuTLS/NSS builds (their rules take it off for the OpenSSL one too)"
      return 0 ;;
  esac
  case $name in lame | curl | flac | libcdio) ;; *) return 0 ;; esac
  local touched inputs only='(^|/)(configure\.(ac|in)|Makefile\.am|[^/]*\.m4|[^/]*\.pc\.in)$'
  touched=$(sed -n 's/^+++ [^/ ]*\/\([^ \t]*\).*/\1/p' "$file")
  inputs=$(grep -E "$only" <<<"$touched" | tr '\n' ' ') || true
  # A patch that also changes sources is applied: should its build-system part matter, make stops loudly.
  [ -n "$inputs" ] && ! grep -qvE "$only" <<<"$touched" &&
    echo "changes only the build system's inputs (${inputs% }), which the shipped configure does not read"
  return 0
}

# Unpacks a fetched source package into $work/NAME and prints the folder: with Debian's patches where the
# archive serves its debian/ tarball (dpkg-source, less the patches skipped() names), else the upstream
# tarball as it is. What was applied goes to $prefix/PATCHES.
unpack() {
  local name=${1%%=*} version=${1#*=}
  local upstream=${version#*:}
  upstream=${upstream%-*}
  local dsc="$src/${name}_${version#*:}.dsc" tarball file why applied=0 left=0
  rm -rf "${work:?}/$name"
  [ ! -f "$prefix/PATCHES" ] || sed -i "/^$name /d" "$prefix/PATCHES"
  if [ -f "$dsc" ] && ls "$src/${name}_${version#*:}".debian.tar.* >/dev/null 2>&1; then
    dpkg-source --no-check --skip-patches -x "$dsc" "$work/$name" >>"$buildlog" 2>&1
    local series="$work/$name/debian/patches/series"
    if [ -f "$series" ]; then
      for file in $(sed 's/#.*//' "$series" | awk 'NF { print $1 }'); do
        why=$(skipped "$name" "$work/$name/debian/patches/$file")
        if [ -n "$why" ]; then
          log "$name: skipping Debian's $file: $why"
          sed -i "/^${file//./\\.}\([ \t].*\)\?$/d" "$series"
          echo "$name $version skipped $file: $why" >>"$prefix/PATCHES"
          left=$((left + 1))
        fi
      done
      dpkg-source --before-build "$work/$name" >>"$buildlog" 2>&1
      applied=$(sed 's/#.*//' "$series" | awk 'NF' | wc -l)
    fi
    echo "$name $version: Debian source, $applied patches applied, $left skipped" >>"$prefix/PATCHES"
    log "$name $version: Debian source, $applied patches applied, $left skipped"
  else
    tarball=$(ls "$src/${name}_${upstream}".orig.tar.* | grep -v '\.asc$' | head -1)
    mkdir -p "$work/$name"
    tar -xf "$tarball" -C "$work/$name" --strip-components=1
    echo "$name $version: upstream tarball only (the archive does not serve Debian's debian/ tarball)" \
      >>"$prefix/PATCHES"
    log "$name $version: the archive does not serve Debian's debian/ tarball: upstream source, unpatched"
  fi
  echo "$work/$name"
}

cmake_dep() { # dir build-args...
  local dir=$1; shift
  cmake -S "$dir" -B "$dir/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=ON "$@" >>"$buildlog" 2>&1
  cmake --build "$dir/_build" -j"$jobs" >>"$buildlog" 2>&1
  cmake --install "$dir/_build" >>"$buildlog" 2>&1
}

configure_only() { # dir configure-args...
  local dir=$1; shift
  (cd "$dir" && ./configure --host=$triplet --prefix="$prefix" --enable-shared --disable-static \
     --disable-dependency-tracking CC=$triplet-gcc-posix CXX=$triplet-g++-posix CPPFLAGS="-I$prefix/include" \
     LDFLAGS="-L$prefix/lib" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" "$@") >>"$buildlog" 2>&1
}

configure_dep() { # dir configure-args...
  configure_only "$@"
  (cd "$1" && make -j"$jobs" && make install) >>"$buildlog" 2>&1
}

build() { # name
  local name=$1 spec dir
  [ -f "$prefix/.done-$name" ] && return 0
  for spec in "${versions[@]}"; do [ "${spec%%=*}" = "$name" ] && break; done
  log "building $spec"
  local t0=$(date +%s)
  buildlog="$work/$name.log"
  trap 'log "$name failed; the end of $buildlog:"; tail -25 "$buildlog" >&2' ERR
  dir=$(unpack "$spec")
  case $name in
    zlib)
      # The repacked tarball lacks win32/, whose resource script the Windows build compiles: a bare version
      # block does.
      mkdir -p "$dir/win32" && printf '1 VERSIONINFO\nFILEVERSION 1,2,13,0\nBEGIN\nEND\n' >"$dir/win32/zlib1.rc"
      cmake_dep "$dir"
      # Autotools builds look for -lz.
      cp -f "$prefix/lib/libzlib.dll.a" "$prefix/lib/libz.dll.a" ;;
    libdeflate)
      (cd "$dir" && make -j"$jobs" CC=$triplet-gcc-posix AR=$triplet-ar PREFIX="$prefix" install) >>"$buildlog" 2>&1
      # No import library comes with the DLL: -ldeflate links the static library.
      cp -f "$prefix/lib/libdeflatestatic.lib" "$prefix/lib/libdeflate.a" ;;
    lame)
      sed -i '/lame_init_old/d' "$dir/include/libmp3lame.sym" # names a function the library lacks
      # The MP3s must equal the Linux build's to the byte. lame takes its single-precision SSE quantiser
      # path whenever _M_X64 is defined, which mingw-w64's headers do and Linux's do not (Debian's library
      # runs the C path on amd64); the two round differently. Report no SSE, as on Linux.
      sed -i 's/defined( _M_X64 ) || //' "$dir/libmp3lame/util.c"
      if grep -q '_M_X64' "$dir/libmp3lame/util.c"; then log "lame: util.c still tests _M_X64"; false; fi
      # Debian's optimisation level. Without CFLAGS lame's configure adds its own, or, failing to parse
      # this compiler's version, none at all (-O0).
      configure_dep "$dir" --disable-frontend --disable-gtktest CFLAGS=-O2 ;;
    mpg123) cmake_dep "$dir/ports/cmake" -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF -DBUILD_LIBSYN123=OFF ;;
    libsndfile) cmake_dep "$dir" -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF \
      -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF ;;
    # CXX=no: with --disable-cxx the C++ compiler is never probed, yet libtool still configures its C++ tag
    # as an unknown (MSVC-like) compiler, and those settings, the last written, name the import library
    # libcdio-19.dll and leave no DLL at all.
    libcdio) configure_dep "$dir" CXX=no --disable-cxx --disable-joliet --disable-cddb --disable-example-progs \
      --disable-cpp-progs --without-cd-drive --without-cd-info --without-cdda-player --without-cd-read \
      --without-iso-info --without-iso-read --disable-vcd-info ;;
    curl)
      configure_only "$dir" --with-schannel --disable-manual --disable-ftp --disable-file \
        --disable-ldap --disable-ldaps --disable-rtsp --disable-dict --disable-telnet --disable-tftp \
        --disable-pop3 --disable-imap --disable-smb --disable-smtp --disable-gopher --disable-mqtt \
        --without-libpsl --without-brotli --without-zstd --without-libidn2 --without-nghttp2 --with-zlib="$prefix"
      # The library, its headers and pkg-config file only: no curl.exe, manual or tests.
      (cd "$dir" && make -C lib -j"$jobs" && make -C lib install && make -C include install &&
        make install-pkgconfigDATA) >>"$buildlog" 2>&1 ;;
    flac) configure_dep "$dir" --disable-ogg --disable-programs --disable-cpplibs --disable-examples \
      --disable-doxygen-docs --disable-xmms-plugin --disable-stack-smash-protection --disable-fortify-source ;;
    taglib) cmake_dep "$dir" -DCMAKE_CXX_FLAGS=-I/usr/include/utf8cpp -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
      -DBUILD_BINDINGS=OFF -DZLIB_ROOT="$prefix" ;;
    libebur128) cmake_dep "$dir" -DBUILD_STATIC_LIBS=OFF -DENABLE_TESTS=OFF ;;
    nlohmann-json3) cmake_dep "$dir" -DJSON_BuildTests=OFF ;;
    googletest) cmake_dep "$dir" -DBUILD_SHARED_LIBS=OFF -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON ;;
  esac
  trap - ERR
  touch "$prefix/.done-$name"
  log "$name done in $(( $(date +%s) - t0 )) s"
}

# Two lanes of builds side by side: the autotools libraries spend much of their time in configure scripts,
# which run on one core. curl and TagLib link zlib, so they follow it in its lane.
lanes=("zlib curl taglib googletest nlohmann-json3" "libcdio lame flac libsndfile mpg123 libdeflate libebur128")
for spec in "${versions[@]}"; do
  [[ " ${lanes[*]} " == *" ${spec%%=*} "* ]] || { log "${spec%%=*} is in no lane"; exit 1; }
done
pids=()
for lane in "${lanes[@]}"; do
  (for name in $lane; do build "$name"; done) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed -eq 0 ] || { log "a library failed to build (its log's end is above)"; exit 1; }
# Some builds put their DLLs in lib/: gather every DLL in bin/ where programs and tests look, with the
# compiler's runtime DLLs that every C++ library and program of the build shares.
mkdir -p "$prefix/bin"
# (Never over a DLL installed in bin/: libcdio leaves a link-time file of the same name in lib/.)
find "$prefix/lib" -maxdepth 1 -name '*.dll' -exec cp -n {} "$prefix/bin/" \;
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp -f "$($triplet-g++-posix -print-file-name=$dll)" "$prefix/bin/"
done
printf '%s\n' "${versions[@]}" > "$prefix/VERSIONS"
touch "$prefix/.complete"
rm -rf "$work"
log "all built in $(( $(date +%s) - started )) s into $prefix"
echo "$prefix"
