#!/usr/bin/env bash
# MPEG reading side by side with peer tools, in one run on a warm cache:
# the full walk against cat and mediainfo --ParseSpeed=1, the fast analysis
# against TagLib's fast read, the 200-file library against TagLib's accurate
# read, the full walk against a plain header walk, ID3v2 retitles in place and
# grown against a durable copy, and the walk's peak memory.
# Needs a build in build/ (cmake --build build); peers from Debian's packages:
# mediainfo, ffmpeg (ffprobe), libtag1-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${BUILD:-build}"
export MPEG_BENCH_DIR="${MPEG_BENCH_DIR:-/tmp/audioinfo-mpeg-bench}"
BENCH="$BUILD/bench/mpeg_read_bench"
TOOL="$BUILD/audioinfo"
[ -x "$BENCH" ] && [ -x "$TOOL" ] || { echo "build first: cmake --build $BUILD" >&2; exit 2; }

# The Google Benchmark run makes the inputs and measures the rewrite and its floor.
"$BENCH" --benchmark_format=console | tee "$MPEG_BENCH_DIR/bench.txt"

PEER="$MPEG_BENCH_DIR/mpeg_taglib_peer"
if pkg-config --exists taglib; then
  g++ -O2 -std=c++17 bench/mpeg_taglib_peer.cpp -o "$PEER" $(pkg-config --cflags --libs taglib)
else
  echo "libtag1-dev is not installed: no TagLib figures" >&2
  PEER=""
fi

python3 - "$TOOL" "$PEER" "$MPEG_BENCH_DIR" <<'PY'
import glob, os, resource, shutil, subprocess, sys, time

tool, peer, folder = sys.argv[1], sys.argv[2], sys.argv[3]
cbr, vbr = folder + "/long-cbr.mp3", folder + "/long-vbr.mp3"
library = sorted(glob.glob(folder + "/library/*.mp3"))

def best(cmd, runs=15):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)  # warm up
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - t)
    return min(times)

def have(tool_name):
    return shutil.which(tool_name) is not None

# Each long file is named several times in one command, so that what is
# timed is the reading, not the start of a process: 10 times for the full
# reads, 100 times for the fast ones. The figures are per file.
rows = {}
for name, path in (("cbr", cbr), ("vbr", vbr)):
    print(f"{name}: {os.path.getsize(path) / 1e6:.1f} MB")
    rows[name, "cat"] = best(["cat"] + [path] * 10) / 10
    rows[name, "ours walk"] = best([tool] + [path] * 10) / 10
    rows[name, "ours fast"] = best([tool, "--fast"] + [path] * 100) / 100
    if have("mediainfo"):
        rows[name, "mediainfo ParseSpeed=1"] = best(["mediainfo", "--ParseSpeed=1", path], 3)
    if have("ffprobe"):
        rows[name, "ffprobe"] = best(["ffprobe", "-v", "error", "-show_entries", "format=duration", path])
    if peer:
        rows[name, "taglib fast"] = best([peer] + [path] * 100) / 100
        rows[name, "taglib accurate"] = best([peer, "--accurate"] + [path] * 100) / 100
rows["library", "ours walk"] = best([tool] + library)
if peer:
    rows["library", "taglib accurate"] = best([peer, "--accurate"] + library)
if have("mediainfo"):
    rows["library", "mediainfo"] = best(["mediainfo"] + library, 3)

for (group, what), seconds in rows.items():
    print(f"{group:8} {what:24} {seconds * 1000:9.2f} ms")

def ratio(a, b, label):
    if a in rows and b in rows:
        print(f"{label}: {rows[a] / rows[b]:.2f}")

print("-- ratios (lower is better for us)")
for name in ("cbr", "vbr"):
    ratio((name, "ours walk"), (name, "cat"), f"{name}: walk / cat (target <= 2)")
    ratio((name, "ours walk"), (name, "mediainfo ParseSpeed=1"), f"{name}: walk / mediainfo (target <= 0.2)")
    ratio((name, "ours fast"), (name, "taglib fast"), f"{name}: fast / taglib fast (target <= 1)")
    ratio((name, "ours walk"), (name, "ffprobe"), f"{name}: walk / ffprobe")
ratio(("library", "ours walk"), ("library", "taglib accurate"), "library: walk / taglib accurate (target <= 1)")

# Peak memory of the full walk, in a process of its own, beside the same
# tool's peak on a file of no stream (the process's own baseline).
def peak(*args):
    out = subprocess.run([sys.executable, "-c",
        "import resource, subprocess, sys; subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL);"
        "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)", *args],
        capture_output=True, text=True).stdout.strip()
    return int(out) / 1024
print(f"peak memory of the walk over the VBR file: {peak(tool, vbr):.1f} MB "
      f"(the tool on an empty file: {peak(tool, '/dev/null'):.1f} MB)")
PY

python3 - "$MPEG_BENCH_DIR/bench.txt" <<'PY'
import re, sys
times = {}
for line in open(sys.argv[1]):
    m = re.match(r"(BM_\w+)(/(cbr|vbr))?\S*\s+([\d.]+) (ms|us|ns)", line)
    if m:
        scale = {"ms": 1, "us": 1e-3, "ns": 1e-6}[m.group(5)]
        times[m.group(1) + (m.group(2) or "")] = float(m.group(4)) * scale
for kind in ("cbr", "vbr"):
    walk, floor = times.get("BM_FullWalk/" + kind), times.get("BM_HeaderWalkFloor/" + kind)
    if walk and floor:
        print(f"{kind} full walk / header-walk floor (target <= 1.2): {walk / floor:.2f}")
if "BM_Id3v2RetitleGrown" in times and "BM_DurableCopyFloor" in times:
    print(f"grown retitle / durable copy (target <= 1.3): {times['BM_Id3v2RetitleGrown'] / times['BM_DurableCopyFloor']:.2f}")
if "BM_Id3v2RetitleInPlace" in times:
    print(f"retitle in place: {times['BM_Id3v2RetitleInPlace']:.3f} ms")
PY
