#!/usr/bin/env bash
# Cross-builds the in-process server for 64-bit Windows into build-windows/:
# libogg and libvorbis first, then AudioInformation2.dll.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_WINDOWS:-build-windows}"
jobs="${JOBS:-4}"
JOBS="$jobs" windows/build-vorbis.sh "$build/deps"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=windows/mingw-toolchain.cmake -DAUDIOINFO_WINDOWS_DEPS="$(realpath "$build/deps")" >/dev/null
cmake --build "$build" -j "$jobs"
