"""Scans on a Dask cluster: a LocalCluster of worker processes talking over
loopback TCP gives the rows a local scan gives, a worker that dies mid-scan
costs nothing but a retry, and partitions write one PostgreSQL catalog."""
import contextlib
import os
import shutil

import pytest

import audioinformation2
from conftest import SAMPLES
from postgres_server import running_server, server_binaries

distributed_engine = pytest.importorskip("distributed", reason="Dask distributed is not installed")

from audioinformation2 import distributed  # noqa: E402


@pytest.fixture
def library(tmp_path):
    """The bundled samples spread over folders two levels deep, a few files at the top."""
    root = tmp_path / "library"
    for i, sample in enumerate(sorted(SAMPLES.iterdir())):
        folder = root / f"a{i % 3}" / f"b{i % 2}" if i % 4 else root
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(sample, folder / sample.name)
    (root / "a0" / "notes.txt").write_text("not a file a scan reads")
    return root


@contextlib.contextmanager
def local_cluster(kill_marker=None):
    """A cluster of two worker processes, one thread each, on 127.0.0.1; with
    kill_marker, the first task to run ends its worker's process."""
    previous = os.environ.get("AUDIOINFO_DISTRIBUTED_KILL_ONCE")
    if kill_marker:
        os.environ["AUDIOINFO_DISTRIBUTED_KILL_ONCE"] = str(kill_marker)
    try:
        with distributed_engine.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                             dashboard_address=None, silence_logs=50) as cluster:
            with distributed_engine.Client(cluster) as client:
                yield client
    finally:
        if previous is None:
            os.environ.pop("AUDIOINFO_DISTRIBUTED_KILL_ONCE", None)
        else:
            os.environ["AUDIOINFO_DISTRIBUTED_KILL_ONCE"] = previous


@pytest.fixture(scope="module")
def cluster():
    with local_cluster() as client:
        yield client


def local_rows(root):
    return list(audioinformation2.scan(root, tag_version="auto"))


def test_partitions_cover_every_file_a_walk_reads_once(library):
    parts = distributed.partitions([library], depth=2)
    walked = sorted(row["file"] for row in local_rows(library))
    covered = sorted(row["file"] for part in parts for row in audioinformation2.scan(part, tag_version="auto"))
    assert covered == walked
    assert len(parts) > 3


def test_the_clusters_rows_equal_a_local_scans(cluster, library):
    assert distributed.scan([library], cluster, depth=2) == local_rows(library)


def test_rows_as_a_bag_compute_to_the_same_rows(cluster, library):
    bag = distributed.rows([library], depth=1)
    assert sorted(bag.compute(), key=lambda r: os.fsencode(r["file"])) == local_rows(library)


def test_a_worker_killed_mid_scan_is_retried_and_nothing_is_counted_twice(tmp_path, library):
    marker = tmp_path / "a-worker-died"
    with local_cluster(kill_marker=marker) as client:
        rows = distributed.scan([library], client, depth=2)
    assert marker.exists()
    assert rows == local_rows(library)


@pytest.mark.skipif(server_binaries() is None, reason="PostgreSQL is not installed")
def test_partitions_write_one_postgresql_catalog(cluster, library):
    with running_server() as server:
        db = server.create_database("cluster_catalog")
        totals = distributed.scan([library], cluster, db=db, depth=2, jobs=1)
        files = len(local_rows(library))
        assert totals["read"] == files
        (rows, distinct), = server.psql("SELECT count(*), count(DISTINCT path_bytes) FROM files", "cluster_catalog")
        assert int(rows) == int(distinct) == files
        # A folder that is gone leaves the catalog with the last pass, though no partition names it.
        shutil.rmtree(library / "a1")
        totals = distributed.scan([library], cluster, db=db, depth=2, jobs=1)
        assert totals["read"] == 0
        (rows,), = server.psql("SELECT count(*) FROM files", "cluster_catalog")
        assert int(rows) == len(local_rows(library))


def test_a_catalog_many_workers_write_must_be_postgresql(cluster, library, tmp_path):
    with pytest.raises(ValueError, match="PostgreSQL"):
        distributed.scan([library], cluster, db=str(tmp_path / "local.db"))
