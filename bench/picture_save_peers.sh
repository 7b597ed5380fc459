#!/usr/bin/env bash
# A title change in an MP3 whose ID3v2 tag holds a 10 MB front cover and
# room to spare, so the new tag fits in place: `audioinfo write --no-sync`
# against the few-line TagLib program of bench/save_peers.sh, side by side in
# one run on a warm cache, with the bytes each journals and writes (strace).
#
#   bench/picture_save_peers.sh          (after a build in build/)
#   RUNS=20 BUILD=out bench/picture_save_peers.sh
#   BASE=../main/build bench/picture_save_peers.sh   (a second build, in turn with the first)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
work="${AUDIOINFO_SAVE_BENCH_DIR:-$build/picture-save-bench-work}"
runs="${RUNS:-20}"
mkdir -p "$work"
[ -x "$build/audioinfo" ] || { echo "build first: cmake --build $build" >&2; exit 2; }
pkg-config --exists taglib || { echo "libtag1-dev is not installed" >&2; exit 2; }
g++ -O2 -std=c++17 -o "$work/save_taglib_peer" "$root/bench/save_taglib_peer.cpp" $(pkg-config --cflags --libs taglib)
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

mp3="$work/ten-mb-cover.mp3"
if [ ! -s "$mp3" ]; then
  "$python" - "$mp3" <<'PY'
import os, struct, sys
def frame(fid, body):
    return fid.encode() + struct.pack(">I", len(body)) + b"\0\0" + body
cover = b"\xff\xd8\xff\xe0" + os.urandom(10 * 1024 * 1024)  # stands for a 10 MB JPEG
frames = b"".join([frame("TIT2", b"\0The original title of this song"), frame("TPE1", b"\0An artist"),
                   frame("TALB", b"\0An album"), frame("APIC", b"\0image/jpeg\0\x03\0" + cover)])
frames += b"\0" * 16384  # padding: the retitled tag fits in place
size = len(frames)
synchsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
header = b"\xFF\xFB\x90\x44"  # MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
audio = (header + b"\0" * 413) * 2000
with open(sys.argv[1] + ".part", "wb") as out:
    out.write(b"ID3\x03\x00\x00" + synchsafe + frames + audio)
PY
  mv "$mp3.part" "$mp3"
fi

"$python" - "$work/save_taglib_peer" "$mp3" "$runs" "$build/audioinfo" ${BASE:+"$BASE/audioinfo"} <<'PY'
import os, re, resource, shutil, statistics, subprocess, sys, time
peer, source, runs, tools = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
work = os.path.dirname(source)
names = ["ours --no-sync"] + (["base --no-sync"] if len(tools) > 1 else []) + ["TagLib"]
def command(i, target, title):
    if i < len(tools):
        return [tools[i], "write", "--no-sync", "--tag-version", "auto", "--set", f"infoTitle={title}", target]
    return [peer, "id3v2", target, title]
# Titles of one length (the tag fits in place, nothing moves) or of two
# lengths (the frames after the title move: a new file, or a tag rewritten
# in place).
cases = {"same length, in place": lambda r: f"Title {r % 2}",
         "another length, frames move": lambda r: "Title" if r % 2 else "A title"}
for case, title_of in cases.items():
    targets = []
    for i in range(len(names)):
        targets.append(os.path.join(work, f"target{i}.mp3"))
        shutil.copyfile(source, targets[-1])
        subprocess.run(command(i, targets[-1], title_of(1)), check=True, stdout=subprocess.DEVNULL)
    wall = [[] for _ in names]
    cpu = [[] for _ in names]
    for r in range(runs):
        for i in range(len(names)):  # interleaved: each run of each program in turn
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            t = time.perf_counter()
            subprocess.run(command(i, targets[i], title_of(r)), check=True, stdout=subprocess.DEVNULL)
            wall[i].append(time.perf_counter() - t)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu[i].append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    print(f"10 MB cover, title change, {case} ({runs} runs each, interleaved):")
    print(f"  {'':16} {'wall best':>10} {'median':>8} {'CPU median':>11}")
    for i, name in enumerate(names):
        print(f"  {name:16} {min(wall[i]) * 1e3:8.1f} ms {statistics.median(wall[i]) * 1e3:5.1f} ms"
              f" {statistics.median(cpu[i]) * 1e3:8.1f} ms")
    for i in range(len(names) - 1):
        print(f"  ratio {names[i].split()[0]} / TagLib (target <= 1.2): best {min(wall[i]) / min(wall[-1]):.2f},"
              f" median {statistics.median(wall[i]) / statistics.median(wall[-1]):.2f}")
def written(cmd):
    target = os.path.join(work, "traced.mp3")
    shutil.copyfile(source, target)
    out = subprocess.run(["strace", "-f", "-e", "trace=write,pwrite64,copy_file_range", "-o", "/dev/stderr"] + cmd(target),
                         capture_output=True, text=True).stderr
    return sum(int(m) for m in re.findall(r"= (\d+)$", out, re.M))
if shutil.which("strace"):
    print("bytes written (and copied in the kernel) by one retitle to another length:")
    for i, name in enumerate(names):
        print(f"  {name:16} {written(lambda f: command(i, f, 'New')) / 1024:8.1f} KiB")
PY
