#!/usr/bin/env bash
# WAV and AVI samples: a PCM WAV with INFO text, a title and cue points (our
# own writer adds those), a compressed WAV, and an AVI with PCM audio.
set -euo pipefail
out="$1"
: "${AUDIOINFO:?the path of the built audioinfo tool}"

sox -n -r 8000 -c 1 -b 16 -e signed-integer "$out/pcm-info-cues.wav" synth 1.5 sine 440 fade 0 1.5 0.2
"$AUDIOINFO" write "$out/pcm-info-cues.wav" \
  --set infoTitle="A sine at 440 Hz" --set infoArtist="The sample maker" --set infoAlbum="Samples" \
  --set infoComments="Made by sox, tagged by audioinfo" --set infoCopyright="Public domain" \
  --set infoGenreS="Test tone" --set infoYear=2024 --set infoTrack=1 --set infoEncodedBy="sox" \
  --cue "0,4000,Start,The tone begins,First region" \
  --cue "4000,2000,Middle,Halfway,Second region" \
  --cue "11000,0,Fade,The fade-out begins" >/dev/null

sox -n -r 22050 -c 1 -e ima-adpcm "$out/ima-adpcm.wav" synth 1 sine 660

ffmpeg -v error -y -f lavfi -i "testsrc=size=32x24:rate=5:duration=1" \
  -f lavfi -i "sine=frequency=440:duration=1:sample_rate=11025" \
  -map 0:v -map 1:a -c:v mpeg4 -q:v 31 -c:a pcm_s16le -ac 2 "$out/pcm-audio.avi"
