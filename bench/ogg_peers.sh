#!/usr/bin/env bash
# Ogg Vorbis comment benchmarks side by side, in one run on a warm cache, on
# a 60-minute file made here with oggenc: ours (Google Benchmark, including
# the durable-copy floor), then `vorbiscomment -w`, mutagen's save, a
# few-line TagLib program and our command-line tool, each rewriting the
# comments with a header of the same size and with one 8000 bytes larger.
#
#   bench/ogg_peers.sh            (after a build in build/)
#   RUNS=20 BUILD=out bench/ogg_peers.sh
#
# The peers other than ours do not sync what they write; the tools run as
# processes, so their times include starting them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
work="${AUDIOINFO_OGG_BENCH_DIR:-$build/ogg-bench-work}"
runs="${RUNS:-10}"
mkdir -p "$work"

file="$work/sixty-minutes-oggenc.ogg"
if [ ! -s "$file" ]; then
  echo "ogg_peers: making $file with oggenc (about a minute)"
  head -c $((44100 * 4 * 3600)) /dev/urandom |
    oggenc -Q -r -q -1 -t "Sixty minutes of noise" -a "Benchmark" -o "$file.part" -
  mv "$file.part" "$file"
fi
cat "$file" >/dev/null  # warm the cache

taglib="$work/taglib_ogg_save"
if [ ! -x "$taglib" ] && pkg-config --exists taglib; then
  cat >"$work/taglib_ogg_save.cpp" <<'EOF'
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
int main(int argc, char** argv) {
  TagLib::Ogg::Vorbis::File file(argv[1]);
  if (!file.isValid()) return 1;
  file.tag()->setTitle(argv[2]);
  if (argc > 3) file.tag()->setComment(argv[3]);
  return file.save() ? 0 : 1;
}
EOF
  g++ -O2 -o "$taglib" "$work/taglib_ogg_save.cpp" $(pkg-config --cflags --libs taglib)
fi

echo "== ours (Google Benchmark) on $(du -h "$file" | cut -f1) of Ogg Vorbis"
AUDIOINFO_OGG_BENCH_FILE="$file" AUDIOINFO_OGG_BENCH_DIR="$work" "$build/bench/ogg_rewrite_bench"

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
echo "== peers, $runs runs each"
"$python" - "$file" "$work" "$runs" "$taglib" "$build/audioinfo" <<'PY'
import os, shutil, statistics, subprocess, sys, time

original, work, runs, taglib, cli = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
big = "x" * (8000 - 8)  # "COMMENT=" and the value: 8000 bytes more

def restore(target):
    shutil.copyfile(original, target)
    with open(target, "rb+") as f:
        os.fsync(f.fileno())

def vorbiscomment(target, title, comment):
    args = ["vorbiscomment", "-w", "-t", "TITLE=" + title, "-t", "ARTIST=Benchmark"]
    if comment:
        args += ["-t", "COMMENT=" + comment]
    subprocess.run(args + [target], check=True)

def mutagen_save(target, title, comment):
    from mutagen.oggvorbis import OggVorbis
    f = OggVorbis(target)
    f["TITLE"] = title
    if comment:
        f["COMMENT"] = comment
    f.save()

def taglib_save(target, title, comment):
    subprocess.run([taglib, target, title] + ([comment] if comment else []), check=True)

def cli_write(target, title, comment):
    args = [cli, "write", target, "--set", "infoTitle=" + title]
    if comment:
        args += ["--set", "infoComments=" + comment]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)

peers = [("vorbiscomment -w", vorbiscomment, shutil.which("vorbiscomment")),
         ("mutagen save", mutagen_save, True),
         ("TagLib save", taglib_save, os.access(taglib, os.X_OK)),
         ("audioinfo write (CLI)", cli_write, os.access(cli, os.X_OK))]
try:
    import mutagen  # noqa: F401
except ImportError:
    peers[1] = (peers[1][0], peers[1][1], False)

print(f"{'peer':24} {'case':10} {'mean ms':>9} {'min ms':>9}")
for name, run, available in peers:
    if not available:
        print(f"{name:24} skipped (not installed)")
        continue
    target = os.path.join(work, "peer.ogg")
    for case in ("same-size", "plus-8000"):
        times = []
        restore(target)
        for i in range(runs):
            title = "Sixty minutes of noise" if i % 2 else "Sixty minutes of hiss!"
            if case == "plus-8000":
                restore(target)
            start = time.perf_counter()
            run(target, title, big if case == "plus-8000" else "")
            times.append((time.perf_counter() - start) * 1000)
        print(f"{name:24} {case:10} {statistics.mean(times):9.2f} {min(times):9.2f}")
    os.remove(target)
PY
