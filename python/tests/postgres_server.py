"""A throw-away PostgreSQL server for the catalog tests: initdb in a temporary
folder, listening on 127.0.0.1 only (a free port) and on a socket in that
folder, stopped and removed at the end. Run as root, the server runs as the
postgres user that Debian's package makes (the server refuses root)."""
import contextlib
import glob
import os
import pwd
import shutil
import socket
import subprocess
import tempfile


def server_binaries():
    """The folder of initdb and pg_ctl, or None when PostgreSQL is not installed."""
    for folder in sorted(glob.glob("/usr/lib/postgresql/*/bin"), reverse=True):
        if os.path.exists(os.path.join(folder, "initdb")):
            return folder
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    def __init__(self, folder, port):
        self.folder = folder
        self.port = port

    def url(self, database="postgres"):
        return f"postgresql://audioinfo@127.0.0.1:{self.port}/{database}"

    def psql(self, sql, database="postgres"):
        """Rows of a query as lists of text fields."""
        out = subprocess.run(["psql", "-X", "-q", "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1", self.url(database),
                              "-c", sql], check=True, capture_output=True, text=True).stdout
        return [line.split("\t") for line in out.splitlines()]

    def create_database(self, name):
        self.psql(f"CREATE DATABASE {name}")
        return self.url(name)


@contextlib.contextmanager
def running_server():
    binaries = server_binaries()
    if binaries is None or shutil.which("psql") is None:
        raise RuntimeError("PostgreSQL is not installed (Debian packages postgresql and postgresql-client)")
    folder = tempfile.mkdtemp(prefix="audioinfo-pg-")
    as_user = []
    if os.geteuid() == 0:
        user = pwd.getpwnam("postgres")
        os.chown(folder, user.pw_uid, user.pw_gid)
        as_user = ["runuser", "-u", "postgres", "--"]
    data = os.path.join(folder, "data")
    port = free_port()
    quiet = dict(check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    subprocess.run(as_user + [os.path.join(binaries, "initdb"), "-D", data, "-E", "UTF8", "--locale=C", "-A", "trust",
                              "-U", "audioinfo", "--no-sync"], **quiet)
    options = f"-c listen_addresses=127.0.0.1 -p {port} -k {folder} -c fsync=off -c max_connections=60"
    subprocess.run(as_user + [os.path.join(binaries, "pg_ctl"), "-D", data, "-o", options, "-l",
                              os.path.join(folder, "log"), "-w", "-t", "60", "start"], **quiet)
    try:
        yield Server(folder, port)
    finally:
        subprocess.run(as_user + [os.path.join(binaries, "pg_ctl"), "-D", data, "-m", "immediate", "-w", "stop"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)
