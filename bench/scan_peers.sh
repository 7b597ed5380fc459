#!/usr/bin/env bash
# The scan benchmarks side by side, in one run on a warm cache:
#   - 10,000 small mixed files (MP3, WAV, Ogg Vorbis, WMA, Musepack) on one
#     thread against a TagLib program reading the same list in one process,
#     and per format;
#   - the same on 1, 2, 4, 8 and all cores (speed-up against one);
#   - a rescan of the unchanged files with --db against `find` listing them
#     with their sizes and times;
#   - the peak memory of a 100,000-file scan beside the tool's on one file;
#   - Python: 8 threads reading 60-minute MP3s with the full walk against one;
#   - the cost of the diagnostics channel, off and on.
# The files are made by bench/make_scan_library.py (about 100 MB for the
# 10,000 copies; the 100,000 are hard links). Needs a build in build/ and
# libtag1-dev, ffmpeg, lame, oggenc.
#
#   bench/scan_peers.sh            RUNS=9 BUILD=out bench/scan_peers.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
work="${AUDIOINFO_SCAN_BENCH_DIR:-/tmp/audioinfo-scan-bench}"
runs="${RUNS:-7}"
tool="$build/audioinfo"
[ -x "$tool" ] || { echo "build first: cmake --build $build" >&2; exit 2; }
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

"$python" "$root/bench/make_scan_library.py" "$work/10k" 10000
"$python" "$root/bench/make_scan_library.py" "$work/100k" 100000 --links
peer="$work/scan_taglib_peer"
if [ ! -x "$peer" ]; then
  g++ -O2 -std=c++17 "$root/bench/scan_taglib_peer.cpp" -o "$peer" $(pkg-config --cflags --libs taglib)
fi
long="$work/sixty-minutes.mp3"
if [ ! -s "$long" ]; then
  ffmpeg -v error -y -f lavfi -i "anoisesrc=d=10:a=0.3" -ac 2 -c:a libmp3lame -b:a 128k "$work/ten-seconds.mp3"
  ffmpeg -v error -y -stream_loop 359 -i "$work/ten-seconds.mp3" -c copy "$long"
fi

"$python" - "$tool" "$peer" "$work" "$runs" "$build/python" "$long" <<'PY'
import glob, os, re, resource, subprocess, sys, tempfile, time

tool, peer, work, runs, pydir, long_mp3 = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6]
library = os.path.join(work, "10k", "library")
files = sorted(glob.glob(library + "/*/*/*"))
listing = os.path.join(work, "10k", "list")
with open(listing, "w") as f:
    f.write("".join(p + "\n" for p in files))
for p in files:
    with open(p, "rb") as f:
        f.read()
cores = os.cpu_count()

def run(cmd, **kw):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, **kw)

def best(commands):
    """Best time of each command, the commands taken in turn so that a busy moment hits them alike."""
    times = {name: [] for name in commands}
    for name, cmd in commands.items():
        run(cmd)
    for _ in range(runs):
        for name, cmd in commands.items():
            t = time.perf_counter()
            run(cmd)
            times[name].append(time.perf_counter() - t)
    return {name: min(t) for name, t in times.items()}

n = len(files)
print(f"== {n} small mixed files, warm cache, {cores} cores, best of {runs}")
one = best({"taglib": [peer, listing], "ours scan --jobs 1": [tool, "scan", "--quiet", "--jobs", "1", library],
            "ours --json": [tool, "--json"] + files})
for name, t in one.items():
    print(f"  {name:22} {t * 1e3:8.1f} ms  {t / n * 1e6:6.1f} us/file")
print(f"  one thread / taglib (target <= 0.8): scan {one['ours scan --jobs 1'] / one['taglib']:.2f}, "
      f"--json {one['ours --json'] / one['taglib']:.2f}")

print("== per format, one thread")
for ext in ("mp3", "wav", "ogg", "wma", "mpc"):
    subset = [p for p in files if p.endswith("." + ext)]
    sub_list = listing + "." + ext
    with open(sub_list, "w") as f:
        f.write("".join(p + "\n" for p in subset))
    t = best({"taglib": [peer, sub_list], "ours": [tool, "--json"] + subset})
    ratio = t["ours"] / t["taglib"]
    print(f"  {ext}: ours {t['ours'] / len(subset) * 1e6:6.1f} us, taglib {t['taglib'] / len(subset) * 1e6:6.1f} us,"
          f" ratio {ratio:.2f}{'' if ratio <= 0.8 else '  (misses 0.8)'}")

print("== all cores (JSON Lines, and into a fresh database)")
jobs = sorted({1, 2, 4, 8, cores})
scan = best({j: [tool, "scan", "--quiet", "--jobs", str(j), library] for j in jobs})
for j in jobs:
    print(f"  --jobs {j:2}: {scan[j] * 1e3:7.1f} ms, speed-up {scan[1] / scan[j]:.2f} "
          f"(target {0.7 * min(j, 8):.1f})")
db_dir = tempfile.mkdtemp(prefix="scan-bench-db-")
def fresh_db(j):
    path = os.path.join(db_dir, f"fresh{j}.db")
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    return path
db_times = {}
for j in (1, min(8, cores), cores):
    ts = []
    for _ in range(3):
        path = fresh_db(j)
        t = time.perf_counter()
        run([tool, "scan", "--quiet", "--jobs", str(j), "--db", path, library])
        ts.append(time.perf_counter() - t)
    db_times[j] = min(ts)
for j, t in db_times.items():
    print(f"  --db --jobs {j:2}: {t * 1e3:7.1f} ms, speed-up {db_times[1] / t:.2f}")

print("== rescan of the unchanged files with --db")
db = os.path.join(db_dir, "rescan.db")
run([tool, "scan", "--quiet", "--db", db, library])
r = best({"find": ["find", library, "-type", "f", "-printf", "%s %T@ %i %p\n"],
          "rescan": [tool, "scan", "--quiet", "--db", db, library]})
print(f"  find {r['find'] * 1e3:.1f} ms, rescan {r['rescan'] * 1e3:.1f} ms, "
      f"ratio {r['rescan'] / r['find']:.2f} (target <= 2)")

print("== peak memory (/usr/bin/time -f %M)")
def peak(cmd):
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True).stderr.strip().splitlines()
    return int(out[-1]) / 1024
big = os.path.join(work, "100k", "library")
print(f"  one file (--json):           {peak([tool, '--json', files[0]]):6.1f} MB")
print(f"  scan of 10,000, JSON Lines:   {peak([tool, 'scan', '--quiet', library]):6.1f} MB")
print(f"  scan of 100,000, JSON Lines:  {peak([tool, 'scan', '--quiet', big]):6.1f} MB")
print(f"  scan of 100,000, --jobs 1:    {peak([tool, 'scan', '--quiet', '--jobs', '1', big]):6.1f} MB")
print(f"  scan of 100,000 into --db:    {peak([tool, 'scan', '--quiet', '--db', fresh_db('big'), big]):6.1f} MB")
print(f"  rescan of 100,000 with --db:  {peak([tool, 'scan', '--quiet', '--db', os.path.join(db_dir, 'freshbig.db'), big]):6.1f} MB")

print("== Python: 60-minute MP3s, full walk, 8 threads against one")
code = r'''
import sys, threading, time
sys.path.insert(0, sys.argv[1])
import audioinformation2
path, per_thread = sys.argv[2], 2
def work():
    obj = audioinformation2.AudioInformation2()
    for _ in range(per_thread):
        obj.GetAudioInformation(path)
def timed(threads):
    ts = [threading.Thread(target=work) for _ in range(threads)]
    t = time.perf_counter()
    for x in ts: x.start()
    for x in ts: x.join()
    return time.perf_counter() - t
work()
one = min(timed(1) for _ in range(3))
eight = min(timed(8) for _ in range(3))
print(f"  one thread {one / 2 * 1e3:.0f} ms per file; 8 threads {eight / 16 * 1e3:.0f} ms per file; "
      f"throughput x{8 * one / eight:.2f} (target >= 5)")
'''
subprocess.run([sys.executable, "-c", code, pydir, long_mp3], check=False)

print("== diagnostics: the 10,000 files read through one object, off (the default) and on")
code = r'''
import sys, time
sys.path.insert(0, sys.argv[1])
import audioinformation2
files = sys.argv[3:]
def per_file(on):
    obj = audioinformation2.AudioInformation2()
    obj.DiagnosticsEnabled = on
    best = float("inf")
    for _ in range(int(sys.argv[2])):
        t = time.perf_counter()
        for f in files:
            obj.GetAudioInformation(f)
        best = min(best, time.perf_counter() - t)
    return best / len(files) * 1e6
off, on = per_file(False), per_file(True)
print(f"  off {off:.1f} us/file, on {on:.1f} us/file")
'''
subprocess.run([sys.executable, "-c", code, pydir, str(runs)] + files, check=False)
PY
