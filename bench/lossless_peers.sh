#!/usr/bin/env bash
# Per-file reads of AIFF, WavPack and Monkey's Audio files side by side with
# TagLib (bench/scan_taglib_peer.cpp), in one run on a warm cache: 500 small
# tagged files of each format (AIFF from sox tagged by mutagen in an ID3
# chunk, WavPack from the wavpack encoder with an APEv2 tag by mutagen,
# Monkey's Audio laid out from its header layout with an APEv2 tag), read by
# `audioinfo --json` and by the TagLib program in one process each.
# Needs a build in build/, libtag1-dev, sox, wavpack, python3-mutagen.
#
#   bench/lossless_peers.sh            RUNS=9 BUILD=out bench/lossless_peers.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
work="${AUDIOINFO_LOSSLESS_BENCH_DIR:-/tmp/audioinfo-lossless-bench}"
runs="${RUNS:-7}"
tool="$build/audioinfo"
[ -x "$tool" ] || { echo "build first: cmake --build $build" >&2; exit 2; }
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
mkdir -p "$work"
peer="$work/scan_taglib_peer"
[ -x "$peer" ] || g++ -O2 -std=c++17 "$root/bench/scan_taglib_peer.cpp" -o "$peer" $(pkg-config --cflags --libs taglib)

if [ ! -s "$work/one.wv" ]; then
  sox -n -r 44100 -c 2 -b 16 "$work/one.aiff" synth 2 sine 440
  sox -n -r 44100 -c 2 -b 16 "$work/one.wav" synth 2 sine 440
  wavpack -q -y "$work/one.wav" -o "$work/one.wv"
fi

"$python" - "$tool" "$peer" "$work" "$runs" <<'PY'
import os, shutil, struct, subprocess, sys, time
import mutagen.aiff, mutagen.id3, mutagen.wavpack

tool, peer, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
count = 500

def monkey(i):
    frames, fb = 3, 20000
    st = frames * 4
    d = b"MAC " + struct.pack("<HHIIIIIII", 3990, 0, 52, 24, st, 0, fb, 0, 0) + bytes(16)
    h = struct.pack("<HHIIIHHI", 2000, 0, 73728, 1000 + i, frames, 16, 2, 44100)
    s = b"".join(struct.pack("<I", 52 + 24 + st + k * (fb // frames)) for k in range(frames))
    items = [(b"Title", ("Title %d" % i).encode()), (b"Artist", "Künstler".encode()), (b"Album", b"Album"),
             (b"Year", b"2001"), (b"Track", b"%d" % (i % 20 + 1))]
    body = b"".join(struct.pack("<II", len(v), 0) + k + b"\0" + v for k, v in items)
    frame = lambda f: b"APETAGEX" + struct.pack("<IIII", 2000, len(body) + 32, len(items), f) + bytes(8)
    return d + h + s + os.urandom(fb) + frame(0xA0000000) + body + frame(0x80000000)

lists = {}
for ext in ("aiff", "wv", "ape"):
    folder = os.path.join(work, ext)
    os.makedirs(folder, exist_ok=True)
    paths = [os.path.join(folder, "%04d.%s" % (i, ext)) for i in range(count)]
    if not os.path.exists(paths[-1]):
        for i, p in enumerate(paths):
            if ext == "ape":
                open(p, "wb").write(monkey(i))
                continue
            shutil.copy(os.path.join(work, "one." + ext), p)
            if ext == "aiff":
                f = mutagen.aiff.AIFF(p); f.add_tags()
                f.tags.add(mutagen.id3.TIT2(encoding=3, text="Title %d" % i))
                f.tags.add(mutagen.id3.TPE1(encoding=3, text="Künstler"))
                f.tags.add(mutagen.id3.TALB(encoding=3, text="Album"))
                f.save()
            else:
                f = mutagen.wavpack.WavPack(p); f.add_tags()
                f["Title"] = "Title %d" % i; f["Artist"] = "Künstler"; f["Album"] = "Album"; f.save()
    listing = os.path.join(work, ext + ".list")
    open(listing, "w").write("".join(p + "\n" for p in paths))
    for p in paths:
        open(p, "rb").read()
    lists[ext] = (paths, listing)

def best(cmd):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - t)
    return min(times)

print(f"== {count} small tagged files per format, warm cache, one process each, best of {runs}")
for ext, (paths, listing) in lists.items():
    ours = best([tool, "--json"] + paths)
    theirs = best([peer, listing])
    print(f"  {ext:5} ours {ours / count * 1e6:7.1f} us/file   taglib {theirs / count * 1e6:7.1f} us/file   "
          f"ours / taglib (target <= 1): {ours / theirs:.2f}")
PY
