#!/usr/bin/env bash
# Cross-builds the in-process server for 64-bit and 32-bit Windows:
#   build-windows/x64/AudioInformation2.dll   (x86_64-w64-mingw32)
#   build-windows/x86/AudioInformation2.dll   (i686-w64-mingw32)
# each with its own libogg and libvorbis and the Wine test programs.
# windows/build.sh [x64|x86]... builds only the ones named.
set -euo pipefail
cd "$(dirname "$0")/.."
root="${BUILD_WINDOWS:-build-windows}"
jobs="${JOBS:-4}"
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(x64 x86)

for arch in "${arches[@]}"; do
  case "$arch" in
    x64) triple=x86_64-w64-mingw32 toolchain=windows/mingw-x86_64.cmake ;;
    x86) triple=i686-w64-mingw32 toolchain=windows/mingw-i686.cmake ;;
    *) echo "windows/build.sh: unknown architecture $arch (x64 or x86)" >&2; exit 2 ;;
  esac
  build="$root/$arch"
  JOBS="$jobs" windows/build-vorbis.sh "$triple" "$build/deps" "$root/sources"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DAUDIOINFO_WINDOWS_DEPS="$(realpath "$build/deps")" >/dev/null
  cmake --build "$build" -j "$jobs"
done
