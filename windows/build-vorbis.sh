#!/usr/bin/env bash
# Cross-builds static libogg and libvorbis for one mingw-w64 host from
# Debian's source packages (Debian ships no mingw build of them):
#   windows/build-vorbis.sh HOST PREFIX [SOURCES]
# HOST is x86_64-w64-mingw32 or i686-w64-mingw32; the libraries go to PREFIX;
# the source packages are fetched once into SOURCES (build-windows/sources).
set -euo pipefail
cd "$(dirname "$0")/.."
host="${1:?usage: windows/build-vorbis.sh HOST PREFIX [SOURCES]}"
prefix="$(realpath -m "${2:?usage: windows/build-vorbis.sh HOST PREFIX [SOURCES]}")"
sources="$(realpath -m "${3:-build-windows/sources}")"
jobs="${JOBS:-4}"

if [ -f "$prefix/lib/libvorbisfile.a" ] && [ -f "$prefix/lib/libogg.a" ]; then
  exit 0
fi
mkdir -p "$sources"
(
  cd "$sources"
  # Two builds may fetch at once: one waits for the other.
  exec 9>"$sources/.lock"
  flock 9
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
)

work="$prefix/src"
rm -rf "$work"
mkdir -p "$work/ogg" "$work/vorbis"
tar -xf "$sources"/libogg_*.orig.tar.* -C "$work/ogg" --strip-components=1
tar -xf "$sources"/libvorbis_*.orig.tar.* -C "$work/vorbis" --strip-components=1

(cd "$work/ogg" && ./configure -q --host="$host" --prefix="$prefix" --disable-shared --enable-static \
  && make -s -j"$jobs" && make -s install) >"$work/ogg.log" 2>&1 || { tail -30 "$work/ogg.log"; exit 1; }
(cd "$work/vorbis" && ./configure -q --host="$host" --prefix="$prefix" --disable-shared --enable-static \
  --with-ogg="$prefix" --disable-docs --disable-examples --disable-oggtest \
  && make -s -j"$jobs" && make -s install) >"$work/vorbis.log" 2>&1 || { tail -30 "$work/vorbis.log"; exit 1; }
