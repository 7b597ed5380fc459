#!/usr/bin/env bash
# MP4 audio: a tenth of a second of AAC at 8 kHz with tags and two chapters
# (a chapter track and a chpl list), the moov after the mdat as ffmpeg writes
# it; and the same moved in front of the mdat and tagged again by mutagen
# (a cover, a freeform item, and the free space mutagen leaves in the meta).
set -euo pipefail
out="$1"
meta="$(mktemp)"
trap 'rm -f "$meta"' EXIT
cat >"$meta" <<'META'
;FFMETADATA1
title=Tïtle ドラム
artist=Ärtist
album=Album
date=2021
track=3/12
genre=Jazz
comment=A comment
composer=Comp
copyright=(c) me
[CHAPTER]
TIMEBASE=1/1000
START=0
END=50
title=Intro
[CHAPTER]
TIMEBASE=1/1000
START=50
END=100
title=Zwei ü
META
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=0.1:sample_rate=8000" -i "$meta" -map 0:a \
  -map_metadata 1 -map_chapters 1 -c:a aac -b:a 16k "$out/aac-moov-at-end.m4a"
ffmpeg -v error -y -i "$out/aac-moov-at-end.m4a" -c copy -movflags +faststart "$out/aac-mutagen-tagged.m4a"
python3 - "$out/aac-mutagen-tagged.m4a" <<'PY'
import sys, mutagen.mp4 as m
f = m.MP4(sys.argv[1])
f["covr"] = [m.MP4Cover(b"\xff\xd8" + bytes(40))]
f["----:com.apple.iTunes:X"] = [b"y"]
f.save()
PY
