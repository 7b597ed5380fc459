#!/usr/bin/env bash
# A title change in an MP3 whose ID3v2 tag holds a 10 MB front cover and
# room to spare, so the new tag fits in place: `audioinfo write --no-sync`
# against the few-line TagLib program of bench/save_peers.sh, side by side in
# one run on a warm cache, with the bytes each journals and writes (strace).
#
#   bench/picture_save_peers.sh          (after a build in build/)
#   RUNS=20 BUILD=out bench/picture_save_peers.sh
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

"$python" - "$build/audioinfo" "$work/save_taglib_peer" "$mp3" "$runs" <<'PY'
import os, re, shutil, subprocess, sys, time
tool, peer, source, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
work = os.path.dirname(source)
def best(command_of):
    target = os.path.join(work, "target.mp3")
    shutil.copyfile(source, target)
    times = []
    for i in range(runs):
        t = time.perf_counter()
        subprocess.run(command_of(target, f"Title {i % 2}"), check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - t)
    return min(times)
ours = best(lambda f, t: [tool, "write", "--no-sync", "--tag-version", "auto", "--set", f"infoTitle={t}", f])
theirs = best(lambda f, t: [peer, "id3v2", f, t])
def written(command):
    target = os.path.join(work, "traced.mp3")
    shutil.copyfile(source, target)
    out = subprocess.run(["strace", "-f", "-e", "trace=write,pwrite64", "-o", "/dev/stderr"] + command(target),
                         capture_output=True, text=True).stderr
    return sum(int(m) for m in re.findall(r"= (\d+)$", out, re.M))
print(f"10 MB cover, title change in place (best of {runs}):")
print(f"  ours --no-sync  {ours * 1e3:7.1f} ms   wrote {written(lambda f: [tool, 'write', '--no-sync', '--tag-version', 'auto', '--set', 'infoTitle=New', f]) / 1024:8.1f} KiB")
print(f"  TagLib          {theirs * 1e3:7.1f} ms   wrote {written(lambda f: [peer, 'id3v2', f, 'New']) / 1024:8.1f} KiB")
print(f"  ratio ours / TagLib (target <= 1.2): {ours / theirs:.2f}")
PY
