#!/usr/bin/env bash
# WMA samples: ffmpeg encodes a short tone as wmav2 with tags and chapters
# (which its ASF muxer stores as markers); our writer then changes texts and
# markers, so the sample shows both.
set -euo pipefail
out="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/meta.txt" <<'META'
;FFMETADATA1
title=Tone in A
artist=Sample Maker
album=Samples
genre=Test
date=2024
track=3
comment=A short tone
[CHAPTER]
TIMEBASE=1/1000
START=0
END=1000
title=Start
[CHAPTER]
TIMEBASE=1/1000
START=1000
END=2000
title=Second
META

ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=2:sample_rate=44100" -i "$work/meta.txt" \
  -map 0:a -map_metadata 1 -map_chapters 1 -ac 2 -c:a wmav2 -b:a 32k "$out/tone-ffmpeg.wma"

cp "$out/tone-ffmpeg.wma" "$out/tone-tagged.wma"
"$AUDIOINFO" write "$out/tone-tagged.wma" \
  --set infoTitle="Tone in A (edited)" --set infoComposer="Nobody" --set infoURL="http://example.invalid/" \
  --set infoEncodedBy="audioinfo" --set infoOriginalArtist="The Sine" \
  --clear-cues --cue 0,0,Begin --cue 44100,0,One\ second --cue 66150,0,Later
