#!/usr/bin/env bash
# What a read costs the system, side by side:
#   - system calls (strace -c -f) of `audioinfo scan` over 1,000 small files
#     and of one `audioinfo FILE`, per file, by call; BEFORE=path/to/older/audioinfo
#     adds the same counts of another build beside them;
#   - the start of `audioinfo FILE`: the libraries loaded and its time;
#   - the read loop over 10,000 small files (read_floor_bench): single reads,
#     reads as a scan does them, and the floor of open + one 64 KiB read +
#     close per file, with the ratios (target: the loop within 1.3x the floor).
# The files are made by bench/make_scan_library.py. Needs strace and a build
# with -DAUDIOINFO_BENCH=ON in build/ (BUILD=...). CPUS=3 pins the loop to a
# quiet core (taskset).
#
#   bench/read_cost.sh            BEFORE=/tmp/old/audioinfo CPUS=5 bench/read_cost.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
work="${AUDIOINFO_SCAN_BENCH_DIR:-/tmp/audioinfo-scan-bench}"
tool="$build/audioinfo"
bench="$build/bench/read_floor_bench"
[ -x "$tool" ] && [ -x "$bench" ] || { echo "build first with -DAUDIOINFO_BENCH=ON: cmake --build $build" >&2; exit 2; }
python3 "$root/bench/make_scan_library.py" "$work/1k" 1000
python3 "$root/bench/make_scan_library.py" "$work/10k" 10000
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")

# Calls per file of a scan and of a single read: name -> count.
counts() {
  local out="$1"; shift
  strace -c -f -o "$out" "$@" >/dev/null 2>&1 || true
}
single="$(find "$work/1k/library" -name '*.mp3' | sort | head -1)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
counts "$tmp/scan.after" "$tool" scan --quiet --jobs 1 "$work/1k/library"
counts "$tmp/one.after" "$tool" "$single"
if [ -n "${BEFORE:-}" ]; then
  counts "$tmp/scan.before" "$BEFORE" scan --quiet --jobs 1 "$work/1k/library"
  counts "$tmp/one.before" "$BEFORE" "$single"
fi
python3 - "$tmp" <<'PY'
import os, sys
tmp = sys.argv[1]
def parse(path):
    calls = {}
    if not os.path.exists(path):
        return None
    for line in open(path):
        parts = line.split()
        if len(parts) >= 5 and parts[0][0].isdigit() and parts[-1] != "total":
            calls[parts[-1]] = int(parts[3])
    return calls
for what, files in (("scan of 1,000 files, per file", 1000), ("one audioinfo FILE", 1)):
    key = "scan" if files == 1000 else "one"
    after, before = parse(f"{tmp}/{key}.after"), parse(f"{tmp}/{key}.before")
    print(f"== system calls: {what}" + (" (before | now)" if before else ""))
    names = sorted(set(after) | set(before or {}), key=lambda n: -(after.get(n, 0)))
    for name in names:
        if after.get(name, 0) < files and (not before or before.get(name, 0) < files):
            continue  # start-up calls, once per program
        now = after.get(name, 0) / files
        line = f"  {name:14} {now:7.2f}"
        if before:
            line = f"  {name:14} {before.get(name, 0) / files:7.2f} | {now:7.2f}"
        print(line)
    total = sum(after.values()) / files
    print(f"  {'all':14} " + (f"{sum(before.values()) / files:7.2f} | " if before else "") + f"{total:7.2f}")
PY

# The start of one read: the libraries the dynamic loader loads and the
# median time of 200 runs of `audioinfo FILE`.
python3 - "$tool" "${BEFORE:-}" "$single" "${CPUS:-}" <<'PY'
import os, statistics, subprocess, sys, time
tool, before, single, cpus = sys.argv[1:5]
pin = ["taskset", "-c", cpus] if cpus else []
print("== start-up: audioinfo FILE" + (" (before | now)" if before else ""))
def loaded(program):
    err = subprocess.run([program, single], env=dict(os.environ, LD_DEBUG="libs"), capture_output=True,
                         text=True).stderr
    return sorted({line.split("calling init: ")[1].strip() for line in err.splitlines() if "calling init: " in line})
def start(program):
    times = []
    for _ in range(200):
        t = time.perf_counter()
        subprocess.run(pin + [program, single], stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - t)
    return statistics.median(times) * 1e3
programs = [p for p in (before, tool) if p]
libs = [loaded(p) for p in programs]
times = [start(p) for p in programs]
print("  libraries initialised: " + " | ".join(str(len(l)) for l in libs))
print("  median start and read: " + " | ".join(f"{t:.2f} ms" for t in times))
if before:
    print("  no longer loaded: " + ", ".join(os.path.basename(l) for l in libs[0] if l not in libs[1]))
PY

echo "== read loop against its floor: 10,000 small files, warm cache"
AUDIOINFO_READ_FLOOR_ROOT="$work/10k/library" "${pin[@]}" "$bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$tmp/floor.json" 2>/dev/null
python3 - "$tmp/floor.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].split("/")[0]: r for r in runs if r.get("aggregate_name") == "median"}
floor = median["BM_OpenRead64KiBCloseFloor"]
n = 10000
print(f"  {'(medians; wall clock | CPU time)':36} {'wall':>9} {'us/file':>8} {'ratio':>6}   {'CPU':>9} {'us/file':>8} {'ratio':>6}")
for name, label in (("BM_OpenRead64KiBCloseFloor", "floor: open + 64 KiB read + close"),
                    ("BM_ReadLoopSingleReads", "read loop, single reads"),
                    ("BM_ReadLoopAsScanned", "read loop, as a scan reads")):
    r = median[name]
    print(f"  {label:36} {r['real_time']:7.1f}ms {r['real_time'] * 1e3 / n:8.2f} {r['real_time'] / floor['real_time']:5.2f}x"
          f"   {r['cpu_time']:7.1f}ms {r['cpu_time'] * 1e3 / n:8.2f} {r['cpu_time'] / floor['cpu_time']:5.2f}x")
print("  target: the read loop within 1.3x the floor")
PY
