#!/usr/bin/env python3
"""A distributed scan of 100,000 small files on a local Dask cluster of 4
worker processes (one read thread each) against one local process with the
same 4 threads, side by side, into PostgreSQL and SQLite (not run by CI).
The cluster writes PostgreSQL, or gives the rows to the client: an SQLite
catalog takes one writer, so it is the local scan's alone.

    bench/distributed_scan.py [FILES]          (after a build in build/; BUILD=... for another)

The files are made here: 500 small WAV and MP3 files written by this script
(a WAV with an INFO title, an MPEG-1 Layer III stream of 40 silent frames
with an ID3v1 tag), hard-linked into FILES paths, 100 to a folder. A
PostgreSQL server from Debian's packages runs in a temporary folder on a
127.0.0.1 port (python/tests/postgres_server.py) and is stopped at the end.
Needs python3-distributed, postgresql and postgresql-client.
"""
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BUILD", os.path.join(ROOT, "build"))
sys.path.insert(0, os.path.join(BUILD, "python"))
sys.path.insert(0, os.path.join(ROOT, "python", "tests"))
WORK = os.environ.get("AUDIOINFO_SCAN_BENCH_DIR", "/tmp/audioinfo-scan-bench")
RUNS = int(os.environ.get("RUNS", "3"))


def wave(i):
    """A one-channel 8 kHz 8-bit WAV of 1,000 samples, titled."""
    title = f"Title {i}".encode() + b"\0"
    if len(title) % 2:
        title += b"\0"
    info = b"INFO" + b"INAM" + struct.pack("<I", len(title)) + title
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 8000, 1, 8)
    data = bytes((128 + (i + n) % 7) for n in range(1000))
    chunks = (b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"LIST" + struct.pack("<I", len(info)) + info
              + b"data" + struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def mp3(i):
    """40 frames of MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, and an ID3v1 tag."""
    frame = b"\xff\xfb\x90\x44" + bytes(413)
    tag = b"TAG" + f"Title {i}".encode().ljust(30, b"\0") + b"Artist".ljust(30, b"\0") + b"Album".ljust(30, b"\0")
    tag += b"2024" + bytes(28) + b"\0" + bytes([i % 200 + 1]) + b"\x0c"
    return frame * 40 + tag


def make_library(count):
    library = os.path.join(WORK, f"distributed-{count}", "library")
    marker = library + ".done"
    if os.path.exists(marker):
        return library
    shutil.rmtree(library, ignore_errors=True)
    seeds = os.path.join(WORK, f"distributed-{count}", "seeds")
    os.makedirs(seeds, exist_ok=True)
    made = []
    for i in range(500):
        path = os.path.join(seeds, f"seed{i:03}." + ("wav" if i % 2 else "mp3"))
        with open(path, "wb") as f:
            f.write(wave(i) if i % 2 else mp3(i))
        made.append(path)
    for n in range(count):
        folder = os.path.join(library, f"d{n // 10000:02}", f"d{n // 100:04}")
        if n % 100 == 0:
            os.makedirs(folder, exist_ok=True)
        seed = made[n % len(made)]
        os.link(seed, os.path.join(folder, f"f{n:06}" + os.path.splitext(seed)[1]))
    open(marker, "w").close()
    return library


def timed(step):
    times = []
    result = None
    for _ in range(RUNS):
        t = time.perf_counter()
        result = step()
        times.append(time.perf_counter() - t)
    return statistics.median(times), result


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    import audioinformation2
    from audioinformation2 import distributed
    import distributed as dask_distributed
    from postgres_server import running_server

    tool = os.path.join(BUILD, "audioinfo")
    library = make_library(count)
    for folder, _, names in os.walk(library):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                f.read()
    print(f"== {count} small files (500 distinct, hard-linked), warm cache, median of {RUNS}; "
          f"load average {os.getloadavg()[0]:.1f}")
    results = {}
    scratch = tempfile.mkdtemp(prefix="audioinfo-distributed-bench-")
    try:
        with running_server() as server:
            n = [0]

            def fresh_pg():
                n[0] += 1
                return server.create_database(f"bench{n[0]}")

            def fresh_sqlite():
                n[0] += 1
                return os.path.join(scratch, f"bench{n[0]}.db")

            def local(db):
                command = [tool, "scan", "--quiet", "--jobs", "4"] + (["--db", db] if db else []) + [library]
                subprocess.run(command, check=True, stdout=subprocess.DEVNULL)

            results["local scan --jobs 4, JSON Lines"] = timed(lambda: local(None))[0]
            results["local scan --jobs 4 --db SQLite"] = timed(lambda: local(fresh_sqlite()))[0]
            results["local scan --jobs 4 --db PostgreSQL"] = timed(lambda: local(fresh_pg()))[0]
            results["Python scan_into(jobs=4), PostgreSQL"] = timed(
                lambda: audioinformation2.scan_into(fresh_pg(), [library], jobs=4))[0]
            with dask_distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1",
                                               dashboard_address=None, silence_logs=50) as cluster:
                with dask_distributed.Client(cluster) as client:
                    client.run(lambda: __import__("audioinformation2"))  # the module loaded on every worker
                    t, rows = timed(lambda: distributed.scan([library], client, jobs=1))
                    results["Dask 4 workers x 1 thread, rows to the client"] = t
                    assert len(rows) == count, len(rows)
                    t, totals = timed(lambda: distributed.scan([library], client, db=fresh_pg(), jobs=1))
                    results["Dask 4 workers x 1 thread, PostgreSQL"] = t
                    assert totals["seen"] == count, totals
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    base = results["local scan --jobs 4 --db PostgreSQL"]
    for name, t in results.items():
        print(f"  {name:48} {t:7.2f} s  {count / t:8.0f} files/s  {t / base:5.2f}x local --db PostgreSQL")


if __name__ == "__main__":
    main()
