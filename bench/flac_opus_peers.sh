#!/usr/bin/env bash
# FLAC, Ogg Opus and Ogg FLAC benchmarks side by side, in one run on a warm
# cache, on files made here with flac, opusenc and ffmpeg: per-file reads of
# 300 short files of each (ours: `audioinfo --json`; TagLib: a few-line
# program, bench/flac_opus_taglib_peer.cpp, both one process for all files),
# and a retitle of a 10-minute file that fits its padding: ours with
# --no-sync against TagLib, which syncs nothing; and ours with its syncs
# (journal, file, folder) against TagLib followed by an fsync of the file.
# "start" is the run of `audioinfo --help`, the cost of a process of ours
# before any file is touched. Each line gives the best wall time of the
# runs and, in brackets, the least CPU time (user + system) its processes
# used, which a loaded machine changes less.
#
#   bench/flac_opus_peers.sh            (after a build in build/)
#   RUNS=20 BUILD=out bench/flac_opus_peers.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
work="${AUDIOINFO_FLAC_BENCH_DIR:-$build/flac-opus-bench-work}"
runs="${RUNS:-15}"
mkdir -p "$work"
[ -x "$build/audioinfo" ] || { echo "build first: cmake --build $build" >&2; exit 2; }
pkg-config --exists taglib || { echo "libtag1-dev is not installed" >&2; exit 2; }
g++ -O2 -std=c++17 -o "$work/flac_opus_taglib_peer" "$root/bench/flac_opus_taglib_peer.cpp" $(pkg-config --cflags --libs taglib)

# One file of each kind, short (for reads) and ten minutes long (for saves).
make() {  # seconds name
  local wav="$work/$2.wav"
  [ -s "$work/$2.flac" ] && [ -s "$work/$2.opus" ] && [ -s "$work/$2.oga" ] && [ -s "$work/$2-flac-tool.oga" ] && return
  ffmpeg -v error -f lavfi -i "anoisesrc=d=$1:c=pink:r=44100:a=0.1" -ac 2 -c:a pcm_s16le -y "$wav"
  flac -s -f -T TITLE="A title" -T ARTIST=Benchmark -o "$work/$2.flac" "$wav"
  opusenc --quiet --title "A title" --artist Benchmark "$wav" "$work/$2.opus"
  ffmpeg -v error -i "$wav" -c:a flac -metadata title="A title" -metadata artist=Benchmark -y "$work/$2.oga"
  # flac's own Ogg FLAC has the sample count in STREAMINFO; ffmpeg's has 0, so
  # its length is the last page's granule position, which TagLib does not
  # look for (it gives these files a length of 0).
  flac -s -f --ogg -T TITLE="A title" -T ARTIST=Benchmark -o "$work/$2-flac-tool.oga" "$wav"
  rm -f "$wav"
}
make 20 short
make 600 long
for kind in flac opus oga; do
  if [ ! -d "$work/short-$kind" ]; then
    mkdir -p "$work/short-$kind.part"
    for i in $(seq 0 299); do cp "$work/short.$kind" "$work/short-$kind.part/$i.$kind"; done
    mv "$work/short-$kind.part" "$work/short-$kind"
  fi
done
if [ ! -d "$work/short-flac-tool" ]; then
  mkdir -p "$work/short-flac-tool.part"
  for i in $(seq 0 299); do cp "$work/short-flac-tool.oga" "$work/short-flac-tool.part/$i.oga"; done
  mv "$work/short-flac-tool.part" "$work/short-flac-tool"
fi

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" - "$build/audioinfo" "$work/flac_opus_taglib_peer" "$work" "$runs" <<'PY'
import glob, os, resource, shutil, subprocess, sys, time
audioinfo, peer, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
quiet = dict(stdout=subprocess.DEVNULL, check=True)

cpu = {}  # the least CPU time (user + system) of each measured command, as the children used it

def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

def best(prepare, command):
    times, cpus = [], []
    for i in range(runs):
        prepare(i)
        start, used = time.perf_counter(), children_cpu()
        command(i)
        times.append((time.perf_counter() - start) * 1000)
        cpus.append((children_cpu() - used) * 1000)
    cpu["last"] = min(cpus)
    return min(times)

def timed(prepare, command):
    wall = best(prepare, command)
    return wall, cpu["last"]

def line(label, ours, theirs, tail=""):
    (ow, oc), (tw, tc) = ours, theirs
    print(f"{label:17} ours {ow:8.2f} ms   TagLib {tw:8.2f} ms   ratio {ow / tw:5.2f}   "
          f"(CPU {oc:6.2f} / {tc:6.2f} ms, ratio {oc / tc:5.2f}){tail}")

none = lambda i: None
for folder, ext, kind, tail in (("flac", "flac", "flac", ""), ("opus", "opus", "opus", ""),
                                ("oga", "oga", "oggflac", "   ffmpeg's: TagLib reads no length"),
                                ("flac-tool", "oga", "oggflac", "   flac's")):
    files = sorted(glob.glob(os.path.join(work, "short-" + folder, "*." + ext)))
    ours = timed(none, lambda i: subprocess.run([audioinfo, "--json", *files], **quiet))
    theirs = timed(none, lambda i: subprocess.run([peer, "read", kind, *files], **quiet))
    line(f"read {len(files)} .{ext}", ours, theirs, tail)

def titled(i):
    return "A title, retitled" if i % 2 else "A title, renamed!"
for ext, kind in (("flac", "flac"), ("opus", "opus"), ("oga", "oggflac")):
    target = os.path.join(work, "target." + ext)
    once = lambda i: shutil.copyfile(os.path.join(work, "long." + ext), target) if i == 0 else None
    ours = timed(once, lambda i: subprocess.run([audioinfo, "write", target, "--no-sync", "--set", "infoTitle=" + titled(i)], **quiet))
    theirs = timed(once, lambda i: subprocess.run([peer, "title", kind, target, titled(i)], **quiet))
    line(f"save .{ext} fits", ours, theirs, f"   {os.path.getsize(target) >> 20} MiB")
    ours = timed(none, lambda i: subprocess.run([audioinfo, "write", target, "--set", "infoTitle=" + titled(i)], **quiet))
    theirs = timed(none, lambda i: subprocess.run([peer, "title-sync", kind, target, titled(i)], **quiet))
    line("  synced", ours, theirs, "   TagLib + fsync")
    os.remove(target)
start = timed(none, lambda i: subprocess.run([audioinfo, "--help"], **quiet))
print(f"start of audioinfo {start[0]:8.2f} ms (CPU {start[1]:.2f} ms)")
PY
