#!/usr/bin/env bash
# What the tag map adds to a scan: `audioinfo scan --db` of the 10,000 mixed
# files of make_scan_library.py on one thread, fresh database each run, by a
# build without the tag tables (BEFORE) and by this one, taken in turn; and
# the same for the JSON Lines scan. Prints the best times and their ratio.
# Then a scan of 300 FLAC files with a 500 kB cover without and with
# --picture-hashes (each image read for its sha256). Needs metaflac.
# Every run is pinned to one core (CORE, default the last this shell may
# use); the times are wall clock, with user + system time beside them.
#
#   BEFORE=/path/to/old/build bench/tag_scan_cost.sh      RUNS=7 BUILD=build CORE=3
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
before="${BEFORE:?BEFORE=a build of the commit before the tag tables}"
work="${AUDIOINFO_SCAN_BENCH_DIR:-/tmp/audioinfo-scan-bench}"
runs="${RUNS:-7}"
core="${CORE:-$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')}"
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" "$root/bench/make_scan_library.py" "$work/10k" 10000

"$python" - "$before/audioinfo" "$build/audioinfo" "$work" "$runs" "$core" <<'PY'
import glob, os, resource, subprocess, sys, time

old, new, work, runs, core = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
library = os.path.join(work, "10k", "library")
for p in glob.glob(library + "/*/*/*"):
    with open(p, "rb") as f:
        f.read()

def timed(cmd, db=None):
    if db:
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(db + suffix):
                os.remove(db + suffix)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", core] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    wall = time.perf_counter() - start
    now = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (now.ru_utime - used.ru_utime) + (now.ru_stime - used.ru_stime)

for label, extra in (("scan --db (SQLite)", True), ("scan (JSON Lines)", False)):
    best = {"before": [], "after": []}
    for _ in range(runs):
        for name, tool in (("before", old), ("after", new)):
            db = os.path.join(work, "tag-cost-%s.db" % name)
            cmd = [tool, "scan", "--quiet", "--jobs", "1"] + (["--db", db] if extra else []) + [library]
            best[name].append(timed(cmd, db if extra else None))
    b, a = min(w for w, _ in best["before"]), min(w for w, _ in best["after"])
    bc, ac = min(c for _, c in best["before"]), min(c for _, c in best["after"])
    print("%-20s before %.3f s  after %.3f s  ratio %.3f   (cpu %.3f s / %.3f s: %.3f)"
          % (label, b, a, a / b, bc, ac, ac / bc))

PY

# Pictures: a scan with --picture-hashes reads each image for its sha256.
covers="$work/covers"
mkdir -p "$covers/library"
if [ ! -s "$covers/base.flac" ]; then
  head -c 500000 /dev/urandom > "$covers/cover.raw"
  { printf '\xff\xd8\xff\xe0'; cat "$covers/cover.raw"; } > "$covers/cover.jpg"
  cp "$root/samples/flac-stereo.flac" "$covers/base.flac"
  metaflac --import-picture-from="3|image/jpeg||600x600x24|$covers/cover.jpg" "$covers/base.flac"
  for i in $(seq 1 300); do cp "$covers/base.flac" "$covers/library/f$i.flac"; done
fi
cat "$covers/library/"* > /dev/null
for option in "" --picture-hashes; do
  best=""
  for _ in $(seq 1 "$runs"); do
    t=$( { /usr/bin/time -f %e taskset -c "$core" "$build/audioinfo" scan --quiet --jobs 1 $option "$covers/library" > /dev/null; } 2>&1 )
    best=$(printf '%s\n%s\n' "$best" "$t" | sed '/^$/d' | sort -n | head -1)
  done
  echo "300 FLAC files, 500 kB cover, scan ${option:-(no hashes)}: $best s"
done
