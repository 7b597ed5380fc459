#!/usr/bin/env bash
# Saves side by side, in one run on a warm cache: `audioinfo write` against a
# few-line TagLib program (bench/save_taglib_peer.cpp), against the floors
# of bench/save_floor.cpp (journal, write and sync the same bytes; copy with
# fsync) and against cp. Inputs, made here at first use: a 57 MB MP3 (frames
# of our own, an ID3v2.3 tag with room to spare and an ID3v1 tag), a
# 60-minute Ogg Vorbis file (oggenc) and a 60-minute WMA file (ffmpeg).
#
#   bench/save_peers.sh             (after a build in build/)
#   RUNS=30 BUILD=out bench/save_peers.sh
#
# Every figure is the best of RUNS runs of a whole process, start included;
# bench/save_bench.cpp first times the patch step in one process beside a
# floor of the same system calls. TagLib and cp sync nothing; they are
# compared with `--no-sync`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
work="${AUDIOINFO_SAVE_BENCH_DIR:-$build/save-bench-work}"
runs="${RUNS:-40}"
mkdir -p "$work"
[ -x "$build/audioinfo" ] || { echo "build first: cmake --build $build" >&2; exit 2; }
pkg-config --exists taglib || { echo "libtag1-dev is not installed" >&2; exit 2; }

g++ -O2 -std=c++17 -o "$work/save_taglib_peer" "$root/bench/save_taglib_peer.cpp" $(pkg-config --cflags --libs taglib)
g++ -O2 -std=c++17 -o "$work/save_floor" "$root/bench/save_floor.cpp"

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

mp3="$work/fifty-seven-mb.mp3"
if [ ! -s "$mp3" ]; then
  "$python" - "$mp3" <<'PY'
import struct, sys
def frame(fid, text):
    body = b"\0" + text.encode("latin-1")
    return fid.encode() + struct.pack(">I", len(body)) + b"\0\0" + body
frames = b"".join([frame("TIT2", "The original title of this song"), frame("TPE1", "An artist"),
                   frame("TALB", "An album"), frame("TYER", "1999")])
frames += b"\0" * 4096  # room to spare
size = len(frames)
synchsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
header = b"\xFF\xFB\xE0\x44"  # MPEG-1 Layer III, 320 kbit/s, 44.1 kHz, joint stereo, no padding
audio = (header + b"\0" * 1040) * (57_000_000 // 1044)
v1 = b"TAG" + b"The original title".ljust(30, b"\0") + b"An artist".ljust(30, b"\0") + b"An album".ljust(30, b"\0") \
     + b"1999" + b"\0" * 30 + b"\x11"
with open(sys.argv[1] + ".part", "wb") as out:
    out.write(b"ID3\x03\x00\x00" + synchsafe + frames + audio + v1)
PY
  mv "$mp3.part" "$mp3"
fi

ogg="$work/sixty-minutes.ogg"
if [ ! -s "$ogg" ]; then
  if [ -s "$build/ogg-bench-work/sixty-minutes-oggenc.ogg" ]; then
    cp "$build/ogg-bench-work/sixty-minutes-oggenc.ogg" "$ogg"
  else
    echo "save_peers: making $ogg with oggenc (about a minute)"
    head -c $((44100 * 4 * 3600)) /dev/urandom |
      oggenc -Q -r -q -1 -t "The original title" -a "Benchmark" -o "$ogg.part" -
    mv "$ogg.part" "$ogg"
  fi
fi

wma="$work/sixty-minutes.wma"
if [ ! -s "$wma" ]; then
  echo "save_peers: making $wma with ffmpeg"
  ffmpeg -v error -f lavfi -i "anoisesrc=d=3600:c=pink:r=44100:a=0.1" -ac 2 -c:a wmav2 -b:a 128k \
    -metadata title="The original title" -metadata artist="Benchmark" -y "$wma.part.wma"
  mv "$wma.part.wma" "$wma"
fi

echo "== in one process (bench/save_bench.cpp): the patch step against its floor"
AUDIOINFO_SAVE_BENCH_DIR="$work" "$build/bench/save_bench" --benchmark_format=console | tee "$work/save_bench.txt"
"$python" - "$work/save_bench.txt" <<'PY'
import re, sys
times = {}
for line in open(sys.argv[1]):
    m = re.match(r"(BM_\w+)/(\d)\S*\s+([\d.]+) (ms|us|ns)", line)
    if m:
        times[m.group(1), m.group(2)] = float(m.group(3)) * {"ms": 1000, "us": 1, "ns": 1e-3}[m.group(4)]
for line in open(sys.argv[1]):
    m = re.match(r"BM_OursBesideTheFloor/(\d).*floor_us=([\d.]+)(k?)\s+ours_us=([\d.]+)(k?)\s+ratio=([\d.]+)", line)
    if m:
        label = "synced" if m.group(1) == "1" else "unsynced"
        print(f"in one process, {label}, in turn: ApplyFilePatches / floor (medians): {float(m.group(6)):.2f}")
PY

echo "== whole processes, best of $runs runs"
"$python" - "$build/audioinfo" "$work" "$runs" "$mp3" "$ogg" "$wma" <<'PY'
import os, shutil, subprocess, sys, time

cli, work, runs, mp3, ogg, wma = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6]
peer, floor = work + "/save_taglib_peer", work + "/save_floor"
scratch = {kind: os.path.join(work, "scratch" + os.path.splitext(path)[1]) for kind, path in
           (("mp3", mp3), ("ogg", ogg), ("wma", wma))}

def fresh(kind, source):
    shutil.copyfile(source, scratch[kind])
    subprocess.run(["cat", scratch[kind]], stdout=subprocess.DEVNULL, check=True)  # warm

def best(command, prepare=None):
    """The best of runs; command gets the run's number (titles alternate)."""
    times = []
    for i in range(runs + 1):
        if prepare:
            prepare()
        started = time.perf_counter()
        done = subprocess.run(command(i), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - started
        if done.returncode != 0:
            sys.exit(f"failed: {command(i)}: {done.stderr.decode()}")
        if i > 0:  # the first run warms up
            times.append(elapsed)
    return min(times)

def title(i):
    return "Retitled, take " + "AB"[i % 2]  # one length, so it fits where the old one did

def ours(kind, *args, sync=True):
    return lambda i: [cli, "write", scratch[kind], "--set", "infoTitle=" + title(i), *args] + ([] if sync else ["--no-sync"])

rows = {}
# MP3: ID3v2 retitle that fits.
fresh("mp3", mp3)
rows["mp3 v2 fits, ours --no-sync"] = best(ours("mp3", "--tag-version", "2", sync=False))
rows["mp3 v2 fits, TagLib"] = best(lambda i: [peer, "id3v2", scratch["mp3"], title(i)])
fresh("mp3", mp3)
rows["mp3 v2 fits, ours synced"] = best(ours("mp3", "--tag-version", "2"))
# The floor writes the bytes our save changed, found by comparing before and after.
fresh("mp3", mp3)
subprocess.run(ours("mp3", "--tag-version", "2")(0), check=True)
after = scratch["mp3"] + ".after"
shutil.copyfile(scratch["mp3"], after)
with open(mp3, "rb") as a, open(after, "rb") as b:
    old, new = a.read(1 << 20), b.read(1 << 20)
differ = [i for i in range(min(len(old), len(new))) if old[i] != new[i]]
same_size = os.path.getsize(mp3) == os.path.getsize(after)
if differ and same_size:
    offset, length = differ[0], differ[-1] + 1 - differ[0]
    print(f"(the fitting ID3v2 save changes {length} bytes at {offset})")
    fresh("mp3", mp3)
    rows["mp3 v2 fits, floor: journal, write, sync"] = best(
        lambda i: [floor, "patch", scratch["mp3"], after, str(offset), str(length)])
else:
    print("(the fitting ID3v2 save did not keep the file's size: no in-place floor)")
os.unlink(after)

# MP3: an ID3v2 tag that grows past the room it has.
long_comment = "x" * 6000
restore = lambda: fresh("mp3", mp3)
rows["mp3 v2 grows, ours synced"] = best(
    lambda i: [cli, "write", scratch["mp3"], "--tag-version", "2", "--set", "infoComments=" + long_comment], restore)
rows["mp3 v2 grows, floor: copy with fsync"] = best(lambda i: [floor, "copy", scratch["mp3"]], restore)
rows["mp3 v2 grows, ours --no-sync"] = best(
    lambda i: [cli, "write", scratch["mp3"], "--tag-version", "2", "--set", "infoComments=" + long_comment,
               "--no-sync"], restore)
rows["mp3 v2 grows, cp"] = best(lambda i: ["cp", scratch["mp3"], scratch["mp3"] + ".copy"], restore)
rows["mp3 v2 grows, floor: copy and rename, no sync"] = best(lambda i: [floor, "replace", scratch["mp3"]], restore)
# What replacing a file costs beyond a copy: the old file's blocks are freed.
rows["rm of the 57 MB file"] = best(lambda i: ["rm", scratch["mp3"]], restore)

# MP3: ID3v1.
fresh("mp3", mp3)
rows["mp3 v1, ours --no-sync"] = best(ours("mp3", "--tag-version", "1", sync=False))
rows["mp3 v1, TagLib"] = best(lambda i: [peer, "id3v1", scratch["mp3"], title(i)])
rows["mp3 v1, ours synced"] = best(ours("mp3", "--tag-version", "1"))

# Ogg Vorbis and ASF: a retitle that fits.
fresh("ogg", ogg)
rows["ogg fits, ours --no-sync"] = best(ours("ogg", sync=False))
rows["ogg fits, TagLib"] = best(lambda i: [peer, "ogg", scratch["ogg"], title(i)])
fresh("wma", wma)
rows["asf fits, ours --no-sync"] = best(ours("wma", sync=False))
rows["asf fits, TagLib"] = best(lambda i: [peer, "asf", scratch["wma"], title(i)])

for name, seconds in rows.items():
    print(f"{name:44} {seconds * 1000:9.2f} ms")

def ratio(ours_row, peer_row, target):
    if ours_row in rows and peer_row in rows:
        r = rows[ours_row] / rows[peer_row]
        print(f"{ours_row} / {peer_row}: {r:.2f} (target <= {target}){'' if r <= target else '  MISSES'}")

print("-- ratios")
ratio("mp3 v2 fits, ours --no-sync", "mp3 v2 fits, TagLib", 1.5)
ratio("mp3 v2 fits, ours synced", "mp3 v2 fits, floor: journal, write, sync", 1.3)
ratio("mp3 v2 grows, ours synced", "mp3 v2 grows, floor: copy with fsync", 1.3)
ratio("mp3 v2 grows, ours --no-sync", "mp3 v2 grows, cp", 1.3)
ratio("mp3 v2 grows, ours --no-sync", "mp3 v2 grows, floor: copy and rename, no sync", 1.3)
ratio("ogg fits, ours --no-sync", "ogg fits, TagLib", 1.5)
ratio("asf fits, ours --no-sync", "asf fits, TagLib", 1.5)
ratio("mp3 v1, ours --no-sync", "mp3 v1, TagLib", 1.5)
for kind in scratch.values():
    for leftover in (kind, kind + ".copy"):
        if os.path.exists(leftover):
            os.unlink(leftover)
PY
