"""Scans on the machines of a Dask cluster.

A library is split into partitions (the folders a level or more below each
root, and the root's own files); each partition is one task, which runs the
native scan inside the worker on its own threads. A scan only reads, so the
cluster may run a task again (a worker died, the task was retried) and the
result is the same: rows come from the attempt that finished, and the
PostgreSQL catalog keys its rows by path, so a partition written twice is
there once.

    from dask.distributed import Client
    from audioinformation2 import distributed

    client = Client("tcp://scheduler:8786")
    rows = distributed.rows(["/music"])                  # a dask.bag of dicts, as audioinformation2.scan yields
    frame = rows.to_dataframe()                          # or a Dask DataFrame of them
    distributed.scan(["/music"], client, db="postgresql://catalog@db/music")   # the shared catalog

The paths must name the same files on every worker (shared storage). From a
shell: python3 -m audioinformation2.distributed SCHEDULER ROOT... --db URL
"""
import argparse
import os
import sys

# The module is compiled into the extension and run while it is made: the
# extension hands itself over as _native (an import of it would start again).
try:
    _native  # noqa: F821
except NameError:  # run on its own, for a look at it
    import audioinformation2 as _native

# The extensions a scan's walk reads, from the format rows.
_EXTENSIONS = frozenset(_native.known_extensions())


def _is_audio_name(name):
    return os.path.splitext(name)[1].lower() in _EXTENSIONS


def partitions(roots, *, depth=1):
    """The roots split into lists of paths, each a partition of the library:
    every folder depth levels below a root is one, and the files above them
    (those a walk would read) are one more for each folder they are in. A
    root that is a file is a partition of its own."""
    if isinstance(roots, (str, bytes, os.PathLike)):
        roots = [roots]
    parts = []
    for root in roots:
        root = os.fspath(root)
        if not os.path.isdir(root):
            parts.append([root])
            continue
        _split(root, depth, parts)
    return parts


def _split(folder, depth, parts):
    if depth <= 0:
        parts.append([folder])
        return
    files = []
    try:
        entries = sorted(os.scandir(folder), key=lambda e: os.fsencode(e.name))
    except OSError:
        parts.append([folder])  # the scan itself says why it can't be walked
        return
    for entry in entries:
        try:
            is_folder = entry.is_dir()
        except OSError:
            is_folder = False
        if is_folder:
            _split(entry.path, depth - 1, parts)
        elif _is_audio_name(entry.name):
            files.append(entry.path)
    if files:
        parts.append(files)


def _fault_for_testing():
    """Test seam: the first task that finds this file missing makes it and
    ends its worker's process at once, as a machine that dies would."""
    marker = os.environ.get("AUDIOINFO_DISTRIBUTED_KILL_ONCE")
    if marker:
        try:
            fd = os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY)
        except FileExistsError:
            return
        os.close(fd)
        os._exit(1)


def scan_partition(paths, jobs=None, tag_version="auto", fast=False, diagnostics=False):
    """The rows of one partition: what audioinformation2.scan yields for it."""
    _fault_for_testing()
    return list(_native.scan(paths, jobs=jobs, tag_version=tag_version, fast=fast, diagnostics=diagnostics))


def scan_partition_into(db, paths, jobs=None, tag_version="auto", fast=False):
    """Brings the catalog up to date with one partition; its counts."""
    _fault_for_testing()
    return _native.scan_into(db, paths, jobs=jobs, tag_version=tag_version, fast=fast)


def rows(roots, *, jobs=None, tag_version="auto", fast=False, diagnostics=False, depth=1):
    """A dask.bag of the library's rows, one partition of the bag a partition
    of the library; nothing is read until it is computed."""
    import dask
    import dask.bag

    parts = partitions(roots, depth=depth)
    tasks = [dask.delayed(scan_partition, pure=True)(p, jobs, tag_version, fast, diagnostics) for p in parts]
    return dask.bag.from_delayed(tasks)


def scan(roots, client, *, db=None, jobs=None, tag_version="auto", fast=False, depth=1, retries=3):
    """Runs a scan on the cluster of client. With db (a PostgreSQL connection
    string) every partition writes the shared catalog and the counts added up
    are returned; a last pass over the roots on this machine then removes the
    rows of files and folders that are gone (it reads nothing the partitions
    read). Without db, the rows, as a list in path order."""
    parts = partitions(roots, depth=depth)
    if db is None:
        futures = client.map(scan_partition, parts, jobs=jobs, tag_version=tag_version, fast=fast,
                             retries=retries, pure=False)
        return [row for part in client.gather(futures) for row in part]
    if not str(db).startswith(("postgresql://", "postgres://")):
        raise ValueError("a catalog that many workers write at once is a PostgreSQL one (postgresql://...)")
    futures = client.map(scan_partition_into, [db] * len(parts), parts, jobs=jobs, tag_version=tag_version,
                         fast=fast, retries=retries, pure=False)
    totals = {"partitions": len(parts)}
    for counts in client.gather(futures):
        for key, value in counts.items():
            if key != "status":
                totals[key] = totals.get(key, 0) + value
        totals["status"] = max(totals.get("status", 0), counts["status"])
    sweep = _native.scan_into(db, [os.fspath(r) for r in ([roots] if isinstance(roots, (str, bytes, os.PathLike))
                                                           else roots)], jobs=jobs, tag_version=tag_version, fast=fast)
    totals["removed"] = totals.get("removed", 0) + sweep["removed"]
    totals["read"] = totals.get("read", 0) + sweep["read"]
    totals["status"] = max(totals["status"], sweep["status"])
    return totals


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m audioinformation2.distributed",
                                     description="Scans a library on a Dask cluster into a PostgreSQL catalog.")
    parser.add_argument("scheduler", help="the scheduler's address, tcp://host:8786")
    parser.add_argument("roots", nargs="+", help="folders and files, at the same paths on every worker")
    parser.add_argument("--db", required=True, help="the catalog: postgresql://user@host/database")
    parser.add_argument("--jobs", type=int, default=None, help="threads per task (default: one per core)")
    parser.add_argument("--depth", type=int, default=1, help="folder levels below each root that make partitions")
    parser.add_argument("--retries", type=int, default=3, help="times a failed task is run again")
    args = parser.parse_args(argv)
    from dask.distributed import Client

    with Client(args.scheduler) as client:
        try:
            totals = scan(args.roots, client, db=args.db, jobs=args.jobs, depth=args.depth, retries=args.retries)
        except ValueError as error:
            print(f"audioinformation2.distributed: {error}", file=sys.stderr)
            return 2
    print(" ".join(f"{key}={value}" for key, value in totals.items()))
    return totals["status"]


if __name__ == "__main__":
    sys.exit(main())
