#!/usr/bin/env bash
# A plain PCM WAV: one second of a 440 Hz tone, 8 kHz mono 16 bit.
set -euo pipefail
out="$1"
sox -q -n -r 8000 -c 1 -b 16 "$out/basic-tone.wav" synth 1 sine 440 gain -6
