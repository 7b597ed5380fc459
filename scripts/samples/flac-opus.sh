#!/usr/bin/env bash
# FLAC and Ogg Opus samples made with flac and opusenc from a generated tone,
# with UTF-8 comments.
set -euo pipefail
out="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/stereo.raw" <<'PY'
import math, struct, sys
with open(sys.argv[1], "wb") as f:
    for i in range(22050):
        f.write(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * (330 + 110 * c) * i / 44100)))
                         for c in range(2)))
PY
flac -s -f --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 --sample-rate=44100 \
  -T "TITLE=Stereo Tone" -T "ARTIST=Sample Artist" -T "ALBUM=$(printf 'Caf\303\251')" -T DATE=2004 -T TRACKNUMBER=2/9 \
  -o "$out/flac-stereo.flac" "$work/stereo.raw"
opusenc --quiet --raw --raw-rate 44100 --raw-chan 2 --title "Stereo Tone" --artist "Sample Artist" \
  --comment DATE=2004 --comment TRACKNUMBER=2/9 "$work/stereo.raw" "$out/opus-stereo.opus"
