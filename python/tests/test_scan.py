"""audioinformation2.scan and the object from several threads."""
import json
import os
import shutil
import subprocess
import threading

import pytest

import audioinformation2

from conftest import SAMPLES, write_wav

PROPERTIES = ["Frequency", "Bitrate", "Duration", "Size", "Samples", "Channels", "BitsPerSample", "FormatTag",
              "FormatString", "infoAlbum", "infoArtist", "infoComments", "infoCopyright", "infoGenre", "infoTitle",
              "infoYear", "infoURL", "infoTrack", "infoEncodedBy", "infoComposer", "infoGenreS", "infoOriginalArtist"]


def read_alone(path):
    obj = audioinformation2.AudioInformation2()
    obj.GetAudioInformation(path)
    return obj


@pytest.fixture
def tree(tmp_path):
    (tmp_path / "one" / "two").mkdir(parents=True)
    for n, sample in enumerate(sorted(SAMPLES.iterdir())):
        shutil.copy(sample, tmp_path / ("one" if n % 2 else "one/two") / sample.name)
    write_wav(tmp_path / "top.wav")
    name = os.fsdecode(b"caf\xe9.wav")  # not UTF-8: a lone surrogate in Python
    write_wav(os.path.join(str(tmp_path), name))
    os.symlink("..", tmp_path / "one" / "back")
    (tmp_path / "notes.txt").write_text("not audio")
    return tmp_path, name


def test_scan_yields_each_file_in_path_order_as_its_own_read_gives_it(tree):
    root, odd = tree
    results = audioinformation2.scan(root, jobs=3)
    rows = list(results)
    files = [row["file"] for row in rows]
    assert files == sorted(files, key=os.fsencode)
    assert len(files) == len(list(SAMPLES.iterdir())) + 2
    assert os.path.join(str(root), odd) in files
    for row in rows:
        obj = read_alone(row["file"])
        assert row["hresult"] == 0
        assert row["error"] is None
        assert row["Type"] == obj.Type
        for name in PROPERTIES:
            assert row[name] == getattr(obj, name), (row["file"], name)
        assert len(row["cues"]) == obj.cueCount
    assert [p["code"] for p in results.problems] == ["link-loop"]


def test_scan_takes_lists_of_paths_and_settings(tree):
    root, _ = tree
    rows = list(audioinformation2.scan([root / "one" / "two", os.fsencode(root / "top.wav")], jobs=1,
                                       tag_version=2, fast=True, diagnostics=True))
    assert rows[-1]["file"] == str(root / "top.wav")
    assert all(isinstance(row["diagnostics"], list) for row in rows)
    with pytest.raises(ValueError):
        audioinformation2.scan(root, jobs=0)
    with pytest.raises(ValueError):
        audioinformation2.scan(root, tag_version=3)


def test_a_scan_stopped_early_ends_cleanly(tree):
    root, _ = tree
    results = audioinformation2.scan(root, jobs=2)
    next(results)
    results.close()
    with pytest.raises(StopIteration):
        next(results)


def test_threads_share_files_and_objects_without_harm():
    samples = sorted(str(p) for p in SAMPLES.iterdir())
    expected = {path: read_alone(path).Duration for path in samples}
    shared = audioinformation2.AudioInformation2()
    failures = []

    def work(own):
        obj = audioinformation2.AudioInformation2() if own else shared
        for _ in range(5):
            for path in samples:
                obj.GetAudioInformation(path)
                if own and obj.Duration != expected[path]:
                    failures.append(path)
                obj.IsAudioFile(path)
                obj.infoTitle  # noqa: B018 (a property read while other threads read files)

    threads = [threading.Thread(target=work, args=(n % 2 == 0,)) for n in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def audioinfo_json(*paths):
    """audioinfo --json of the paths (its default tag choice is auto), one dict per file."""
    cli = os.environ.get("AUDIOINFO_CLI")
    if not cli or not os.path.exists(cli):
        pytest.skip("the audioinfo command is not built")
    done = subprocess.run([cli, "--json", "--", *paths], capture_output=True, check=False)
    rows = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
    # A scan takes no picture's image: no sha256 without picture_hashes.
    for row in rows:
        for picture in row.get("pictures", []):
            picture.pop("sha256", None)
    return rows


def test_a_file_that_is_not_audio_gives_its_reason_as_audioinfo_json_does(tmp_path):
    (tmp_path / "tree").mkdir()
    (tmp_path / "tree" / "noise.mp3").write_bytes(bytes((i * 7919 + 13) % 251 for i in range(4000)))
    write_wav(tmp_path / "tree" / "good.wav")
    (tmp_path / "notes.xyz").write_bytes(b"not audio")  # named, so read whatever its extension
    rows = list(audioinformation2.scan([tmp_path / "tree", tmp_path / "notes.xyz"], jobs=2))
    errors = {os.path.basename(row["file"]): row["error"] for row in rows}
    assert errors["good.wav"] is None
    assert errors["noise.mp3"].startswith("not MPEG audio: ")
    assert errors["notes.xyz"].startswith("not audio of a known type")
    assert all(row["hresult"] == 0 for row in rows)
    expected = audioinfo_json(*(row["file"] for row in rows))
    assert [row["error"] for row in rows] == [line["error"] for line in expected]


def test_problems_under_a_name_that_is_not_utf8_are_told_not_raised(tmp_path):
    odd = os.path.join(os.fsencode(tmp_path), b"caf\xe9")
    os.makedirs(os.path.join(odd, b"in"))
    write_wav(os.fsdecode(os.path.join(odd, b"in", b"a.wav")))
    os.symlink(b"..", os.path.join(odd, b"in", b"back"))
    results = audioinformation2.scan(os.fsencode(tmp_path))
    assert [os.fsencode(row["file"]) for row in results] == [os.path.join(odd, b"in", b"a.wav")]
    [problem] = results.problems
    assert problem["code"] == "link-loop"
    assert os.fsencode(problem["path"]) == os.path.join(odd, b"in", b"back")
    assert "caf\ufffd" in problem["message"]


@pytest.mark.parametrize("settings, error", [
    (dict(jobs=1.5), TypeError), (dict(jobs="2"), TypeError), (dict(jobs=0), ValueError),
    (dict(jobs=1025), ValueError), (dict(jobs=10 ** 30), ValueError), (dict(tag_version=3), ValueError),
    (dict(tag_version="x"), ValueError), (dict(tag_version=True), ValueError),
])
def test_settings_out_of_their_range_are_refused(tmp_path, settings, error):
    with pytest.raises(error):
        audioinformation2.scan(tmp_path, **settings)


def test_tag_version_auto_reads_as_audioinfo_scan_does_by_default():
    samples = sorted(str(p) for p in SAMPLES.iterdir())
    rows = list(audioinformation2.scan(samples, tag_version="auto", jobs=1024))
    assert [row["file"] for row in rows] == samples
    assert rows == audioinfo_json(*samples)
