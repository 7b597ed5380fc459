#!/usr/bin/env bash
# Ogg Vorbis samples made with oggenc from a generated tone: a mono and a
# stereo file with comments, and a chained file of both.
set -euo pipefail
out="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

tone() {  # tone FILE CHANNELS RATE SECONDS: 16-bit little-endian PCM
  python3 - "$@" <<'PY'
import math, struct, sys
path, channels, rate, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
frames = int(rate * seconds)
with open(path, "wb") as f:
    for i in range(frames):
        f.write(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * (330 + 110 * c) * i / rate)))
                         for c in range(channels)))
PY
}

tone "$work/mono.raw" 1 22050 2
tone "$work/stereo.raw" 2 44100 2
oggenc -Q -r --raw-chan=1 --raw-rate=22050 -q 0 -t "Mono Tone" -a "Sample Artist" -l "Sample Album" \
  -d 2003 -N 5 -G Ambient -c "comment=made by oggenc" -o "$out/vorbis-mono.ogg" "$work/mono.raw"
oggenc -Q -r --raw-chan=2 --raw-rate=44100 -q 0 -t "Stereo Tone" -a "Sample Artist" -d 2004-05-01 -N 2/9 \
  -c "composer=Someone" -o "$out/vorbis-stereo.ogg" "$work/stereo.raw"
cat "$out/vorbis-mono.ogg" "$out/vorbis-stereo.ogg" > "$out/vorbis-chained.ogg"
