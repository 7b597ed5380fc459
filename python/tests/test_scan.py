"""audioinformation2.scan and the object from several threads."""
import os
import shutil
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
