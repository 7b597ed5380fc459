"""The save that reports: SaveAudioInformation raises when the file does not
now hold the object's state, an OSError with errno and filename when the
system refused, and a failed save leaves the file byte for byte."""
import errno
import json
import os
import pathlib
import resource
import shutil
import subprocess
import tempfile
import sys

import pytest

import audioinformation2
from audioinformation2 import AudioInformation2, AudioInformationError, AudioInformationOSError
from conftest import SAMPLES, write_wav

INVALID_OPERATION = 0x8004030A
FORMAT_NOT_SUPPORTED = 0x80040304
FORMAT_FILE_ERROR = 0x80040303
FILE_ACCESS_ERROR = 0x80040309
NOBODY = 65534

# Every writer, with a save that grows its file or copies it: the settings
# before the read, and the changes after it (a sample name with ":trim"
# loses its last 128 bytes, an ID3v1 tag, so that the save appends one);
# reports: whether the writer tells its failures yet.
LONG_TITLE = {"infoTitle": "A title longer than the sample's own title"}
WRITERS = [
    pytest.param("mpeg25-layer3-mono.mp3", "song.mp3", {"mp3TagInfoVersion": 2}, {"infoComments": "x" * 3000}, True,
                 id="id3v2"),
    pytest.param("mpeg25-layer3-mono.mp3:trim", "song.mp3", {"mp3TagInfoVersion": 1}, LONG_TITLE, True, id="id3v1"),
    pytest.param("pcm-info-cues.wav", "song.wav", {}, LONG_TITLE, True, id="wav"),
    pytest.param("vorbis-mono.ogg", "song.ogg", {}, LONG_TITLE, True, id="ogg"),
    pytest.param("sv7-silence.mpc:trim", "song.mpc", {}, LONG_TITLE, True, id="mpc"),
    pytest.param("tone-tagged.wma", "song.wma", {}, {"infoComments": "x" * 3000}, True, id="asf"),
]


def test_the_os_error_is_both_kinds():
    assert issubclass(AudioInformationOSError, AudioInformationError)
    assert issubclass(AudioInformationOSError, OSError)


def test_syncs_by_default_and_on_request(obj):
    assert obj.SyncOnSave is True
    obj.SyncOnSave = False
    assert obj.SyncOnSave is False


def test_a_save_that_succeeds_returns_and_the_file_holds_the_state(obj, tmp_path):
    path = write_wav(tmp_path / "a.wav")
    obj.GetAudioInformation(path)
    obj.infoTitle = "Saved"
    assert obj.SaveAudioInformation(path) is None
    check = AudioInformation2()
    check.GetAudioInformation(path)
    assert check.infoTitle == "Saved"


def damaged_asf():
    data = bytearray((SAMPLES / "tone-tagged.wma").read_bytes())
    data[16:24] = (10 ** 9).to_bytes(8, "little")  # the header object claims a billion bytes
    return bytes(data)


@pytest.mark.parametrize("name, content, hresult, description", [
    ("clip.avi", lambda: (SAMPLES / "pcm-audio.avi").read_bytes(), INVALID_OPERATION, "AVI files are read only"),
    ("notes.txt", lambda: b"text", FORMAT_NOT_SUPPORTED,
     "the name's extension is not one of a format that can be written"),
    ("song.wma", damaged_asf, FORMAT_FILE_ERROR, "the ASF header is damaged"),
    ("song.mp3", lambda: (SAMPLES / "basic-tone.wav").read_bytes(), FORMAT_FILE_ERROR, "no MPEG audio in this file"),
])
def test_files_that_cant_be_written_raise(obj, tmp_path, name, content, hresult, description):
    path = tmp_path / name
    path.write_bytes(content())
    before = path.read_bytes()
    obj.SetAudioInformation(str(path))  # the interface's method reports nothing
    with pytest.raises(AudioInformationError) as raised:
        obj.SaveAudioInformation(str(path))
    assert not isinstance(raised.value, OSError)
    assert raised.value.hresult == hresult
    assert raised.value.description == description
    assert str(raised.value) == description
    assert path.read_bytes() == before
    assert os.listdir(tmp_path) == [name]


def test_a_state_from_a_failed_read_is_not_saved(obj, tmp_path):
    path = write_wav(tmp_path / "a.wav")
    with pytest.raises(AudioInformationError):
        obj.GetAudioInformation(str(tmp_path / "missing.wav"))
    before = pathlib.Path(path).read_bytes()
    with pytest.raises(AudioInformationError) as raised:
        obj.SaveAudioInformation(path)
    assert raised.value.hresult == INVALID_OPERATION
    assert pathlib.Path(path).read_bytes() == before


def save_in_child(path, settings, changes, as_nobody=False, file_size_limit=None):
    """Saves in a child process (as another user, or under a file-size
    limit) and returns what it raised: None, or (type name, errno, filename,
    hresult, description)."""
    reader, writer = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(reader)
        outcome = None
        try:
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
            if as_nobody and os.geteuid() == 0:
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)
            obj = AudioInformation2()
            for name, value in settings.items():
                setattr(obj, name, value)
            try:
                obj.GetAudioInformation(path)
            except AudioInformationError as error:
                raise RuntimeError("the read before the save failed: " + error.description)
            for name, value in changes.items():
                setattr(obj, name, value)
            obj.SaveAudioInformation(path)
        except AudioInformationError as error:
            outcome = [type(error).__name__, getattr(error, "errno", None), getattr(error, "filename", None),
                       error.hresult, error.description]
        except BaseException as error:  # anything else is a failure of the test
            outcome = [type(error).__name__, None, None, None, str(error)]
        os.write(writer, json.dumps(outcome).encode())
        os._exit(0)
    os.close(writer)
    with os.fdopen(reader) as pipe:
        data = pipe.read()
    os.waitpid(pid, 0)
    return json.loads(data)


def expect_os_error(folder, path, outcome, expected_errno):
    assert outcome is not None, "the save did not raise"
    kind, error_number, filename, hresult, description = outcome
    assert kind == "AudioInformationOSError", outcome
    assert error_number == expected_errno, outcome
    assert filename == path
    assert hresult == FILE_ACCESS_ERROR
    assert os.strerror(expected_errno) in description


def prepared(tmp_path, sample, name):
    path = tmp_path / name
    source, _, trim = sample.partition(":")
    data = (SAMPLES / source).read_bytes()
    path.write_bytes(data[:-128] if trim else data)
    return str(path), path.read_bytes()


def unchanged(folder, path, before, entries):
    AudioInformation2().GetAudioInformation(path)  # the next open
    assert pathlib.Path(path).read_bytes() == before
    assert sorted(os.listdir(folder)) == entries


needs_root = pytest.mark.skipif(os.geteuid() != 0, reason="needs root to save as another user")


@pytest.fixture
def shared(tmp_path):
    """A folder another user can reach (pytest's own are the owner's only)."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="audioinfo-shared-"))
    os.chmod(folder, 0o755)
    yield folder
    os.chmod(folder, 0o755)
    shutil.rmtree(folder, ignore_errors=True)


@needs_root
@pytest.mark.parametrize("sample, name, settings, changes, reports", WRITERS)
def test_another_users_file_in_a_shared_folder(shared, sample, name, settings, changes, reports):
    if not reports:
        pytest.skip("this writer does not report its failures yet")
    path, before = prepared(shared, sample, name)
    os.chmod(path, 0o644)
    os.chmod(shared, 0o1777)
    expect_os_error(shared, path, save_in_child(path, settings, changes, as_nobody=True), errno.EACCES)
    unchanged(shared, path, before, [name])
    assert os.stat(path).st_uid == 0 and os.stat(path).st_mode & 0o7777 == 0o644


@needs_root
@pytest.mark.parametrize("sample, name, settings, changes, reports", WRITERS)
def test_a_file_the_caller_may_not_write(shared, sample, name, settings, changes, reports):
    if not reports:
        pytest.skip("this writer does not report its failures yet")
    path, before = prepared(shared, sample, name)
    os.chmod(path, 0o444)
    expect_os_error(shared, path, save_in_child(path, settings, changes, as_nobody=True), errno.EACCES)
    unchanged(shared, path, before, [name])


@needs_root
@pytest.mark.parametrize("sample, name, settings, changes, reports", WRITERS)
def test_a_folder_the_caller_may_not_write(shared, sample, name, settings, changes, reports):
    if not reports:
        pytest.skip("this writer does not report its failures yet")
    path, before = prepared(shared, sample, name)
    os.chmod(path, 0o666)
    os.chmod(shared, 0o555)
    try:
        expect_os_error(shared, path, save_in_child(path, settings, changes, as_nobody=True), errno.EACCES)
    finally:
        os.chmod(shared, 0o755)
    unchanged(shared, path, before, [name])


@pytest.mark.parametrize("sample, name, settings, changes, reports", WRITERS)
def test_a_file_size_limit(tmp_path, sample, name, settings, changes, reports):
    if not reports:
        pytest.skip("this writer does not report its failures yet")
    path, before = prepared(tmp_path, sample, name)
    outcome = save_in_child(path, settings, changes, file_size_limit=len(before) // 2)
    expect_os_error(tmp_path, path, outcome, errno.EFBIG)
    unchanged(tmp_path, path, before, [name])


@pytest.fixture
def full_disk(tmp_path):
    mount_point = tmp_path / "disk"
    mount_point.mkdir()
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k,mode=0777", "tmpfs", str(mount_point)],
                          capture_output=True)
    if done.returncode != 0:
        pytest.skip("can't mount a small file system here; the size limit stands in")
    yield mount_point
    subprocess.run(["umount", "-l", str(mount_point)], check=False)


@pytest.mark.parametrize("sample, name, settings, changes, reports", WRITERS)
def test_a_full_file_system(full_disk, sample, name, settings, changes, reports):
    if not reports:
        pytest.skip("this writer does not report its failures yet")
    path, before = prepared(full_disk, sample, name)
    filler = os.open(full_disk / "filler", os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while os.write(filler, b"f" * 4096) > 0:
            pass
    except OSError:
        pass
    finally:
        os.close(filler)
    expect_os_error(full_disk, path, save_in_child(path, settings, changes), errno.ENOSPC)
    unchanged(full_disk, path, before, sorted(["filler", name]))


# A save whose sync fails after its commit point: the file holds the new
# state, and the save warns with AudioInformationNotSyncedWarning at its
# caller's line. strace fails the save's last sync, the folder's.
NOT_SYNCED_SAVER = '''
import json, sys, warnings
import audioinformation2
path, surface = sys.argv[1], sys.argv[2]
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    if surface == "File":
        f = audioinformation2.File(path)
        f.tags["title"] = "Not synced"
        f.save()  # the warning's line
    else:
        obj = audioinformation2.AudioInformation2()
        obj.GetAudioInformation(path)
        obj.infoTitle = "Not synced"
        obj.SaveAudioInformation(path)  # the warning's line
print(json.dumps([[w.category.__name__, str(w.message), w.filename, w.lineno] for w in caught]))
'''


def strace_works():
    if shutil.which("strace") is None:
        return False
    return subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"], capture_output=True).returncode == 0


@pytest.mark.parametrize("surface", ["File", "AudioInformation2"])
@pytest.mark.parametrize("sample", ["pcm-info-cues.wav", "mpeg25-layer3-mono.mp3", "vorbis-mono.ogg"])
def test_a_save_not_synced_after_its_commit_point_warns(tmp_path, surface, sample):
    if not strace_works():
        pytest.skip("strace is not installed or can't trace here (scripts/packages/saves.txt)")
    script = tmp_path / "saver.py"
    script.write_text(NOT_SYNCED_SAVER)
    path = tmp_path / ("song" + pathlib.Path(sample).suffix)
    command = [sys.executable, str(script), str(path), surface]

    shutil.copyfile(SAMPLES / sample, path)
    log = tmp_path / "trace"
    subprocess.run(["strace", "-qq", "-o", str(log), "-e", "trace=fsync"] + command, check=True, capture_output=True)
    syncs = sum(1 for line in log.read_text().splitlines() if line.startswith("fsync("))
    assert syncs > 0
    log.unlink()

    shutil.copyfile(SAMPLES / sample, path)
    run = subprocess.run(["strace", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                          "-e", "inject=fsync:error=EIO:when=%d" % syncs] + command,
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    warned = json.loads(run.stdout)
    line = next(n for n, text in enumerate(NOT_SYNCED_SAVER.splitlines(), 1) if text.endswith("the warning's line")
                and (surface == "File") == ("f.save()" in text))
    assert warned == [["AudioInformationNotSyncedWarning",
                       "saved, but not synced: syncing the folder: Input/output error", str(script), line]]
    check = AudioInformation2()
    check.GetAudioInformation(str(path))
    assert check.infoTitle == "Not synced"
    assert sorted(os.listdir(tmp_path)) == sorted(["saver.py", path.name])
