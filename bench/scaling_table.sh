#!/usr/bin/env bash
# The scaling table on this machine, on the quietest cores it has:
#   - `audioinfo scan --jobs N` for N = 1, 2, 4, 8 and the default (one per
#     core the process may run on) over a tree of small files;
#   - `audioinfo scan --db` into a new SQLite catalog, jobs 1 and 8;
#   - C++: N threads, each reading its own share of the files through its own
#     object (bench/thread_reads), the ceiling of the Python threads rows;
#   - Python: N threads, each reading its own share of the files through its
#     own object (GetAudioInformation; and six properties of each file), and
#     each opening its own files with File(path), against one thread reading
#     them all;
#   - Python: audioinformation2.scan(jobs=N) against jobs=1.
# Each figure is the median of RUNS (3) runs on a warm cache, pinned with
# taskset to CORES (default: the 8 least busy cores over 3 s, shown with
# their load and the load average). The files (FILES, 20,000 copies of small
# mixed files) are made by bench/make_scan_library.py.
#
#   bench/scaling_table.sh            CORES=4-11 RUNS=5 bench/scaling_table.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
work="${AUDIOINFO_SCAN_BENCH_DIR:-/tmp/audioinfo-scan-bench}"
files="${FILES:-20000}"
tool="$build/audioinfo"
[ -x "$tool" ] || { echo "build first: cmake --build $build" >&2; exit 2; }
python3 "$root/bench/make_scan_library.py" "$work/scaling" "$files"
RUNS="${RUNS:-3}" CORES="${CORES:-}" python3 - "$tool" "$work/scaling/library" "$build/python" <<'PY'
import os, statistics, subprocess, sys, time

tool, library, pydir = sys.argv[1:4]
runs = int(os.environ["RUNS"])

def cpu_times():
    times = {}
    for line in open("/proc/stat"):
        if line.startswith("cpu") and line[3] != " ":
            parts = line.split()
            values = list(map(int, parts[1:]))
            times[int(parts[0][3:])] = (sum(values), values[3] + values[4])
    return times

def busy(seconds=3):
    a = cpu_times()
    time.sleep(seconds)
    b = cpu_times()
    return {c: 100 * (1 - (b[c][1] - a[c][1]) / max(1, b[c][0] - a[c][0])) for c in a}

load = busy()
if os.environ["CORES"]:
    spec = os.environ["CORES"]
    cores = []
    for part in spec.split(","):
        first, _, last = part.partition("-")
        cores += list(range(int(first), int(last or first) + 1))
else:
    cores = sorted(sorted(load, key=load.get)[:8])
pin = ",".join(map(str, cores))
print(f"== cores {pin}: busy {', '.join(f'{load[c]:.0f}%' for c in cores)} before the runs; "
      f"load average {os.getloadavg()[0]:.1f}; others {statistics.median([v for c, v in load.items() if c not in cores] or [0]):.0f}% (median)")

paths = sorted(os.path.join(d, f) for d, _, fs in os.walk(library) for f in fs)
for p in paths:
    with open(p, "rb") as f:
        f.read()
print(f"== {len(paths)} small mixed files, warm cache, median of {runs}")

def median_time(command, before=None):
    times = []
    for _ in range(runs):
        if before:
            before()
        t = time.perf_counter()
        subprocess.run(["taskset", "-c", pin] + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - t)
    return statistics.median(times)

def table(title, measure, steps):
    print(f"-- {title}")
    one = None
    for label, arg in steps:
        t = measure(arg)
        one = one or t
        print(f"  {label:>8}  {t * 1e3:8.1f} ms  x{one / t:5.2f}  ({one / t / (arg or len(cores)) :.2f} per job)")

table("audioinfo scan --jobs N", lambda n: median_time([tool, "scan", "--quiet"] + (["--jobs", str(n)] if n else []) + [library]),
      [("1", 1), ("2", 2), ("4", 4), ("8", 8), ("default", 0)])

catalog = os.path.join(os.path.dirname(library), "scaling.db")
def new_catalog():
    for suffix in ("", "-wal", "-shm", "-journal"):
        if os.path.exists(catalog + suffix):
            os.remove(catalog + suffix)
table("audioinfo scan --db (a new SQLite catalog each run)",
      lambda n: median_time([tool, "scan", "--quiet", "--jobs", str(n), "--db", catalog, library], new_catalog),
      [("1", 1), ("8", 8)])

threads_code = r'''
import sys, threading, time
sys.path.insert(0, sys.argv[1])
import audioinformation2
n = int(sys.argv[2])
files = open(sys.argv[3]).read().split("\n")[:-1]
shares = [files[i::n] for i in range(n)]
def read(share):
    obj = audioinformation2.AudioInformation2()
    for f in share:
        obj.GetAudioInformation(f)
def read_properties(share):
    obj = audioinformation2.AudioInformation2()
    for f in share:
        obj.GetAudioInformation(f)
        (obj.Type, obj.Frequency, obj.Channels, obj.Duration, obj.infoTitle, obj.infoArtist)
def open_files(share):
    for f in share:
        audioinformation2.File(f)
work = {"read": read, "properties": read_properties, "File": open_files}[sys.argv[4]]
threads = [threading.Thread(target=work, args=(s,)) for s in shares]
t = time.perf_counter()
for x in threads: x.start()
for x in threads: x.join()
print(time.perf_counter() - t)
'''
scan_code = r'''
import sys, time
sys.path.insert(0, sys.argv[1])
import audioinformation2
t = time.perf_counter()
for row in audioinformation2.scan([sys.argv[3]], jobs=int(sys.argv[2])):
    pass
print(time.perf_counter() - t)
'''
listing = os.path.join(os.path.dirname(library), "list")
with open(listing, "w") as f:
    f.write("".join(p + "\n" for p in paths))

def inner_time(command):
    times = []
    for _ in range(runs):
        out = subprocess.run(["taskset", "-c", pin] + command, check=True, capture_output=True, text=True).stdout
        times.append(float(out.split()[-1]))
    return statistics.median(times)

def python_time(code, n, *args):
    return inner_time([sys.executable, "-c", code, pydir, str(n), *args])

thread_reads = os.path.join(os.path.dirname(tool), "bench", "thread_reads")
steps = [("1", 1), ("2", 2), ("4", 4), ("8", 8)]
if os.path.exists(thread_reads):
    table("C++: N threads, each reading its own files through its own object", lambda n: inner_time([thread_reads, str(n), listing]), steps)
    table("C++: N threads, a new object for each file (as File(path))", lambda n: inner_time([thread_reads, str(n), listing, "fresh"]), steps)
table("Python: N threads, each reading its own files (target x5 at 8)", lambda n: python_time(threads_code, n, listing, "read"), steps)
table("Python: N threads, each reading its own files and six properties of each", lambda n: python_time(threads_code, n, listing, "properties"), steps)
table("Python: N threads, each opening its own files with File(path)", lambda n: python_time(threads_code, n, listing, "File"), steps)
table("Python: scan(jobs=N) (target x5 at 8)", lambda n: python_time(scan_code, n, library),
      [("1", 1), ("2", 2), ("4", 4), ("8", 8)])
after = busy(1)
print(f"== after: cores {pin} busy {', '.join(f'{after[c]:.0f}%' for c in cores)} (this bench included); load average {os.getloadavg()[0]:.1f}")
PY
