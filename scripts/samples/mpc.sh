#!/usr/bin/env bash
# Makes samples/sv7-silence.mpc: a Musepack stream version 7 file of 2000
# frames of silence (52 s at 44.1 kHz) laid out by the test builder, then
# tagged by our own writer. ffmpeg decodes it.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="${1:-samples}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/make_mpc.cpp" <<'CPP'
#include <fstream>
#include "support/mpc_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  audioinfo::test::Sv7Header header;
  header.frames = 2000;
  header.profile = 10;  // standard
  header.frameBits = 8;  // the smallest frame of silence
  auto bytes = audioinfo::test::Sv7Stream(header, 0);
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file ? 0 : 1;
}
CPP
"${CXX:-g++}" -std=c++20 -O1 -Itests -Iinclude -Isrc "$work/make_mpc.cpp" tests/support/mpc_builder.cpp \
  -o "$work/make_mpc"

target="$out/sv7-silence.mpc"
"$work/make_mpc" "$target"
"$AUDIOINFO" write "$target" --set infoTitle="Silence" --set infoArtist="AudioInformation2" \
  --set infoAlbum="Samples" --set infoYear=2026 --set infoComments="Musepack SV7 sample" \
  --set infoTrack=1 --set infoGenre=52
"$AUDIOINFO" "$target"
