#!/usr/bin/env bash
# MPEG audio samples: lame and twolame encode a short test signal, the
# id3v2 tool adds ID3v2.3 and ID3v1 tags. $1 is the samples folder.
set -euo pipefail
out="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

signal='aevalsrc=0.3*sin(2*PI*440*t)*(0.5+0.5*sin(2*PI*0.5*t))+0.03*(random(0)-0.5)|0.3*sin(2*PI*660*t)+0.03*(random(1)-0.5)'
ffmpeg -v error -y -f lavfi -i "$signal:s=44100:d=6" -c:a pcm_s16le "$work/stereo.wav"
ffmpeg -v error -y -f lavfi -i "$signal:s=8000:d=6" -ac 1 -c:a pcm_s16le "$work/mono8k.wav"

lame --quiet -b 128 -m j "$work/stereo.wav" "$out/mpeg1-layer3-cbr128.mp3"
lame --quiet -V 4 "$work/stereo.wav" "$out/mpeg1-layer3-vbr.mp3"
lame --quiet -b 16 -m m "$work/mono8k.wav" "$out/mpeg25-layer3-mono.mp3"
twolame --quiet -b 160 -m s "$work/stereo.wav" "$out/mpeg1-layer2-stereo.mp2"

tag() {
  id3v2 -a "$2" -A "Samples" -t "$3" -y 2024 -T "$4/4" -g "$5" -c "Made by scripts/samples/mpeg.sh" "$1"
}
tag "$out/mpeg1-layer3-cbr128.mp3" "lame" "Constant 128 kbit/s" 1 17
tag "$out/mpeg1-layer3-vbr.mp3" "lame" "Variable rate" 2 13
tag "$out/mpeg25-layer3-mono.mp3" "lame" "MPEG-2.5 mono at 8000 Hz" 3 52
tag "$out/mpeg1-layer2-stereo.mp2" "twolame" "Layer II stereo" 4 32
