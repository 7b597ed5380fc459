#!/usr/bin/env bash
# MP4 benchmarks side by side, in one run on a warm cache, on files made here
# with ffmpeg: per-file reads of 300 short M4A files (ours: `audioinfo
# --json`; TagLib: a few-line program, bench/mp4_taglib_peer.cpp, both one
# process for all files), a retitle that fits the free space after the
# ilst of a 30-minute M4A (ours with --no-sync against TagLib, which syncs
# nothing; as processes, then 300 saves in one process, bench/mp4_loop_peer.cpp); a retitle of a 10-minute faststart M4A without free space,
# which grows the moov and moves every chunk offset, against a copy of the
# file that takes its place (cp and mv, from a fresh copy of the input as
# ours starts from; cp alone is shown too); and the same retitle of a
# 30-minute one, past the size a save copies: its new moov goes to the end
# of the file (against TagLib, which moves the media).
#
#   bench/mp4_peers.sh            (after a build in build/)
#   RUNS=20 BUILD=out bench/mp4_peers.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
work="${AUDIOINFO_MP4_BENCH_DIR:-$build/mp4-bench-work}"
runs="${RUNS:-15}"
mkdir -p "$work"
[ -x "$build/audioinfo" ] || { echo "build first: cmake --build $build" >&2; exit 2; }
pkg-config --exists taglib || { echo "libtag1-dev is not installed" >&2; exit 2; }
g++ -O2 -std=c++17 -o "$work/mp4_taglib_peer" "$root/bench/mp4_taglib_peer.cpp" $(pkg-config --cflags --libs taglib)
g++ -O2 -std=c++17 -DWITH_TAGLIB -o "$work/mp4_loop_taglib" "$root/bench/mp4_loop_peer.cpp" $(pkg-config --cflags --libs taglib)
g++ -O2 -std=c++20 -I"$root/include" -I"$build/generated/include" -o "$work/mp4_loop_ours" "$root/bench/mp4_loop_peer.cpp" \
  "$build/libaudioinfo_internal.a" $(pkg-config --libs vorbisfile vorbisenc vorbis ogg) -lpthread

long="$work/thirty-minutes.m4a"
if [ ! -s "$long" ]; then
  echo "mp4_peers: making $long with ffmpeg"
  ffmpeg -v error -f lavfi -i "anoisesrc=d=1800:c=pink:r=44100:a=0.1" -ac 2 -c:a aac -b:a 128k \
    -metadata title="The original title" -metadata artist="Benchmark" -metadata album="An album" \
    -movflags +faststart -y "$long.part.m4a"
  mv "$long.part.m4a" "$long"
fi
# The same file with room after its ilst: our first save gives it 2 KiB.
roomy="$work/thirty-minutes-roomy.m4a"
if [ ! -s "$roomy" ]; then
  cp "$long" "$roomy"
  "$build/audioinfo" write "$roomy" --no-sync --set infoTitle="The original title, retitled" >/dev/null
fi
medium="$work/ten-minutes.m4a"
if [ ! -s "$medium" ]; then
  ffmpeg -v error -f lavfi -i "anoisesrc=d=600:c=pink:r=44100:a=0.1" -ac 2 -c:a aac -b:a 128k \
    -metadata title="The original title" -metadata artist="Benchmark" -metadata album="An album" \
    -movflags +faststart -y "$medium.part.m4a"
  mv "$medium.part.m4a" "$medium"
fi
short="$work/short"
if [ ! -d "$short" ]; then
  mkdir -p "$short.part"
  ffmpeg -v error -f lavfi -i "anoisesrc=d=20:c=pink:r=44100:a=0.1" -ac 2 -c:a aac -b:a 128k \
    -metadata title="A short title" -metadata artist="Benchmark" -y "$short.part/0.m4a"
  for i in $(seq 1 299); do cp "$short.part/0.m4a" "$short.part/$i.m4a"; done
  mv "$short.part" "$short"
fi

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" - "$build/audioinfo" "$work/mp4_taglib_peer" "$work" "$runs" <<'PY'
import glob, os, shutil, subprocess, sys, time
audioinfo, peer, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
quiet = dict(stdout=subprocess.DEVNULL, check=True)

def best(prepare, command):
    times = []
    for i in range(runs):
        prepare(i)
        start = time.perf_counter()
        command(i)
        times.append((time.perf_counter() - start) * 1000)
    return min(times)

files = sorted(glob.glob(os.path.join(work, "short", "*.m4a")))
none = lambda i: None
ours = best(none, lambda i: subprocess.run([audioinfo, "--json", *files], **quiet))
theirs = best(none, lambda i: subprocess.run([peer, "read", *files], **quiet))
print(f"read {len(files)} files     ours {ours:8.2f} ms   TagLib {theirs:8.2f} ms   ratio {ours / theirs:5.2f}")

target = os.path.join(work, "target.m4a")
def titled(i):
    return "The original title, retitled" if i % 2 else "The original title, renamed!"
roomy = os.path.join(work, "thirty-minutes-roomy.m4a")
once = lambda i: shutil.copyfile(roomy, target) if i == 0 else None
ours = best(once, lambda i: subprocess.run([audioinfo, "write", target, "--no-sync", "--set", "infoTitle=" + titled(i)], **quiet))
size = os.path.getsize(target)
theirs = best(once, lambda i: subprocess.run([peer, "title", target, titled(i)], **quiet))
print(f"save that fits    ours {ours:8.2f} ms   TagLib {theirs:8.2f} ms   ratio {ours / theirs:5.2f}   ({size >> 20} MiB)")

# The same retitle 300 times in one process: the saves without the start of a program.
per = {}
for name in ("ours", "taglib"):
    shutil.copyfile(roomy, target)
    out = subprocess.run([os.path.join(work, "mp4_loop_" + name), target, "300"], stdout=subprocess.PIPE, check=True)
    per[name] = float(out.stdout)
print(f"  in one process  ours {per['ours']:8.3f} ms   TagLib {per['taglib']:8.3f} ms   ratio {per['ours'] / per['taglib']:5.2f}   (per save)")

long = os.path.join(work, "thirty-minutes.m4a")
fresh = lambda i: shutil.copyfile(long, target)
ours = best(fresh, lambda i: subprocess.run([audioinfo, "write", target, "--no-sync", "--set", "infoTitle=" + titled(i)], **quiet))
theirs = best(fresh, lambda i: subprocess.run([peer, "title", target, titled(i)], **quiet))
print(f"save moov to end  ours {ours:8.2f} ms   TagLib {theirs:8.2f} ms   ratio {ours / theirs:5.2f}   "
      f"({os.path.getsize(long) >> 20} MiB)")
long = os.path.join(work, "ten-minutes.m4a")
fresh = lambda i: shutil.copyfile(long, target)
ours = best(fresh, lambda i: subprocess.run([audioinfo, "write", target, "--no-sync", "--set", "infoTitle=" + titled(i)], **quiet))
copied = os.path.join(work, "copy.m4a")
def fresh_and_no_copy(i):
    fresh(i)
    if os.path.exists(copied):
        os.remove(copied)
copy = best(fresh_and_no_copy, lambda i: subprocess.run(["cp", target, copied], **quiet))
# A copy that takes the file's place, as a save by copy does: the old file's
# pages are freed when the new one is renamed over it.
replaced = best(fresh_and_no_copy, lambda i: subprocess.run(["sh", "-c", 'cp "$0" "$1" && mv "$1" "$0"', target, copied], **quiet))
theirs = best(fresh, lambda i: subprocess.run([peer, "title", target, titled(i)], **quiet))
print(f"save moving mdat  ours {ours:8.2f} ms   cp+mv {replaced:8.2f} ms    ratio {ours / replaced:5.2f}   "
      f"(cp alone {copy:.2f} ms, ratio {ours / copy:.2f}; TagLib {theirs:.2f} ms)")
for name in ("target.m4a", "copy.m4a"):
    if os.path.exists(os.path.join(work, name)):
        os.remove(os.path.join(work, name))
PY
