#!/usr/bin/env bash
# Cross-builds static libogg and libvorbis for x86_64-w64-mingw32 from
# Debian's source packages into PREFIX (default: build-windows/deps).
# Debian ships no mingw build of them.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="$(realpath -m "${1:-build-windows/deps}")"
work="$prefix/src"
host=x86_64-w64-mingw32
jobs="${JOBS:-4}"

if [ -f "$prefix/lib/libvorbisfile.a" ] && [ -f "$prefix/lib/libogg.a" ]; then
  exit 0
fi
mkdir -p "$work"
cd "$work"

if ! ls libogg_*.orig.tar.* libvorbis_*.orig.tar.* >/dev/null 2>&1; then
  # apt-get source needs the source index of the configured Debian archive.
  if ! grep -rqs '^Types: *deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
      'Suites: bookworm bookworm-updates' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
      $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    $sudo apt-get update -qq
  fi
  apt-get source --download-only libogg libvorbis >/dev/null 2>&1
fi

rm -rf ogg vorbis
mkdir ogg vorbis
tar -xf libogg_*.orig.tar.* -C ogg --strip-components=1
tar -xf libvorbis_*.orig.tar.* -C vorbis --strip-components=1

(cd ogg && ./configure -q --host=$host --prefix="$prefix" --disable-shared --enable-static \
  && make -s -j"$jobs" && make -s install) >"$work/ogg.log" 2>&1 || { tail -30 "$work/ogg.log"; exit 1; }
(cd vorbis && ./configure -q --host=$host --prefix="$prefix" --disable-shared --enable-static \
  --with-ogg="$prefix" --disable-docs --disable-examples --disable-oggtest \
  && make -s -j"$jobs" && make -s install) >"$work/vorbis.log" 2>&1 || { tail -30 "$work/vorbis.log"; exit 1; }
