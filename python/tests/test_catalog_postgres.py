"""The scan's catalog in PostgreSQL: the same rows as the SQLite catalog, the
same incremental rule, many scans writing one catalog at once, and databases
it must not use refused. A server is started for the module on 127.0.0.1."""
import os
import shutil
import sqlite3
import subprocess

import pytest

import audioinformation2
from conftest import SAMPLES
from postgres_server import running_server, server_binaries

pytestmark = pytest.mark.skipif(server_binaries() is None, reason="PostgreSQL is not installed")

CLI = os.environ.get("AUDIOINFO_CLI")
# Columns that say when and by which scan a row was written, not what it holds.
WHEN = {"scan_id", "scanned_ns"}


@pytest.fixture(scope="module")
def server():
    with running_server() as s:
        yield s


_made = iter(range(1_000_000))


@pytest.fixture
def catalog(server):
    """A database of its own for each test."""
    return server.create_database(f"catalog_{next(_made)}")


@pytest.fixture
def library(tmp_path):
    """The bundled samples in a few folders, some names not UTF-8."""
    root = tmp_path / "library"
    for i, sample in enumerate(sorted(SAMPLES.iterdir())):
        folder = root / f"d{i % 3}"
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(sample, folder / sample.name)
    shutil.copyfile(SAMPLES / "basic-tone.wav", os.fsencode(root / "d0") + b"/caf\xe9.wav")
    (root / "d2" / "not-audio.mp3").write_bytes(b"just text\n" * 50)
    return root


def scan(db, root, *extra):
    return subprocess.run([CLI, "scan", "--quiet", "--db", db, *extra, str(root)], capture_output=True, text=True)


def sqlite_rows(path, table):
    with sqlite3.connect(path) as db:
        cursor = db.execute(f"SELECT * FROM {table}")
        names = [d[0].lower() for d in cursor.description]
        return names, cursor.fetchall()


def text(value):
    """A cell as text that both catalogs give alike (1.0 and 1 are one number)."""
    if value is None:
        return ""
    if isinstance(value, bytes):
        return value.hex()
    try:
        return repr(float(value))
    except ValueError:
        return str(value)


def comparable(names, rows):
    """Rows as sorted tuples of text, without the columns that say when."""
    keep = [i for i, n in enumerate(names) if n not in WHEN]
    return sorted(tuple(text(row[i]) for i in keep) for row in rows)


def postgres_rows(server, db, table, names):
    columns = ", ".join(f"encode({n}, 'hex')" if n == "path_bytes" else f"coalesce({n}::text, '')" for n in names)
    database = db.rsplit("/", 1)[1]
    return server.psql(f"SELECT {columns} FROM {table}", database)


@pytest.mark.skipif(CLI is None, reason="the audioinfo tool is not built")
@pytest.mark.parametrize("table", ["files", "cues", "diagnostics", "tags", "pictures"])
def test_rows_equal_the_sqlite_catalogs(server, catalog, library, tmp_path, table):
    assert scan(catalog, library, "--diagnostics").returncode in (0, 1)
    local = tmp_path / "local.db"
    assert scan(str(local), library, "--diagnostics").returncode in (0, 1)
    names, rows = sqlite_rows(local, table)
    assert rows or table == "pictures", "the samples give rows in every table"
    ours = postgres_rows(server, catalog, table, names)
    keep = [i for i, n in enumerate(names) if n not in WHEN]
    assert sorted(tuple(text(r[i]) for i in keep) for r in ours) == comparable(names, rows)


@pytest.mark.skipif(CLI is None, reason="the audioinfo tool is not built")
def test_a_rescan_reads_only_what_changed_and_removes_what_is_gone(server, catalog, library):
    first = scan(catalog, library)
    assert first.returncode in (0, 1), first.stderr
    gone = next((library / "d1").iterdir())
    gone.unlink()
    again = scan(catalog, library)
    assert again.returncode in (0, 1), again.stderr
    database = catalog.rsplit("/", 1)[1]
    (read, unchanged, removed), = server.psql(
        "SELECT files_read, files_unchanged, files_removed FROM scans ORDER BY id DESC LIMIT 1", database)
    assert (read, removed) == ("0", "1")
    assert int(unchanged) > 0
    paths = {row[0] for row in server.psql("SELECT path FROM files", database)}
    assert str(gone) not in paths


def test_two_scans_writing_one_catalog_at_once_leave_every_file_once(server, catalog, library, tmp_path):
    # The same roots twice at once, and each half on its own beside them.
    roots = [[library], [library], [library / "d0"], [library / "d1", library / "d2"]]
    processes = [subprocess.Popen([CLI, "scan", "--quiet", "--jobs", "2", "--db", catalog, *map(str, r)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE) for r in roots]
    for p in processes:
        _, err = p.communicate(timeout=120)
        assert p.returncode in (0, 1), err
    database = catalog.rsplit("/", 1)[1]
    files = sum(1 for _ in library.rglob("*") if _.is_file())
    (rows, distinct), = server.psql("SELECT count(*), count(DISTINCT path_bytes) FROM files", database)
    assert int(rows) == int(distinct) == files
    outcomes = server.psql("SELECT outcome FROM scans", database)
    assert [o for (o,) in outcomes] == ["complete"] * 4
    # Each file's tag rows once, as one scan alone writes them.
    local = tmp_path / "local.db"
    assert scan(str(local), library).returncode in (0, 1)
    names, rows = sqlite_rows(local, "tags")
    assert rows
    ours = postgres_rows(server, catalog, "tags", names)
    assert sorted(tuple(text(v) for v in r) for r in ours) == comparable(names, rows)


def test_scan_into_writes_the_catalog_from_python(server, catalog, library):
    counts = audioinformation2.scan_into(catalog, [library], jobs=2)
    files = sum(1 for _ in library.rglob("*") if _.is_file())
    assert counts["seen"] == counts["read"] == files
    again = audioinformation2.scan_into(catalog, library)
    assert (again["read"], again["unchanged"]) == (0, files)


@pytest.mark.skipif(CLI is None, reason="the audioinfo tool is not built")
@pytest.mark.parametrize("setup, message", [
    ("CREATE TABLE files (name text)", "a PostgreSQL database of something else"),
    ("CREATE TABLE audioinfo_schema (version integer); INSERT INTO audioinfo_schema VALUES (99)",
     "made by a newer audioinfo"),
    ("CREATE TABLE audioinfo_schema (version integer)", "the catalog is damaged"),
])
def test_a_database_it_must_not_use_is_refused_and_left_as_it_was(server, catalog, library, setup, message):
    database = catalog.rsplit("/", 1)[1]
    server.psql(setup, database)
    before = server.psql("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1", database)
    result = scan(catalog, library)
    assert result.returncode == 2
    assert message in result.stderr
    assert server.psql("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1", database) == before
    with pytest.raises(ValueError, match=message):
        audioinformation2.scan_into(catalog, library)


@pytest.mark.skipif(CLI is None, reason="the audioinfo tool is not built")
def test_a_catalog_it_can_not_reach_is_named_without_its_password(server, library):
    result = scan(f"postgresql://audioinfo:s3cret@127.0.0.1:{server.port}/no_such_database", library)
    assert result.returncode == 2
    assert "s3cret" not in result.stderr
    assert "audioinfo:***@127.0.0.1" in result.stderr
    assert "no_such_database" in result.stderr
