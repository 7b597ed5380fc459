"""Threads, each with its own objects and its own files, read and save at the
same time (the calls run without the interpreter lock) and every one gets the
values of its own files: the properties, the saved titles, its own errors."""
import os
import shutil
import threading

import pytest

import audioinformation2
from audioinformation2 import AudioInformation2, AudioInformationOSError
from conftest import SAMPLES, write_wav

THREADS = 8
ROUNDS = 3
SEEDS = ["mpeg1-layer3-cbr128.mp3", "pcm-info-cues.wav", "vorbis-mono.ogg", "tone-tagged.wma", "sv7-silence.mpc",
         "flac-stereo.flac"]


def run_in_threads(work):
    """Runs work(index) in THREADS threads started together; the first failure is raised here."""
    barrier = threading.Barrier(THREADS)
    failures = []

    def body(index):
        try:
            barrier.wait()
            work(index)
        except BaseException as error:  # noqa: BLE001 - handed to the main thread
            failures.append(error)

    threads = [threading.Thread(target=body, args=(i,)) for i in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        raise failures[0]


def properties(obj):
    return (obj.Type, obj.Frequency, obj.Channels, obj.Duration, obj.Samples, obj.cueCount)  # Size grows with a title


@pytest.fixture
def shares(tmp_path):
    """For each thread its own copies of the seed files, and what one object reads of each seed."""
    expected = {}
    one = AudioInformation2()
    for seed in SEEDS:
        one.GetAudioInformation(str(SAMPLES / seed))
        expected[seed] = properties(one)
    files = []
    for index in range(THREADS):
        folder = tmp_path / f"thread{index}"
        folder.mkdir()
        own = []
        for seed in SEEDS:
            target = folder / seed
            shutil.copyfile(SAMPLES / seed, target)
            own.append((str(target), seed))
        files.append(own)
    return files, expected


def test_threads_reading_and_saving_their_own_files_get_their_own_values(shares):
    files, expected = shares

    def work(index):
        obj = AudioInformation2()
        obj.mp3TagInfoVersion = "auto"  # the tags the file has, as File reads them
        for round_ in range(ROUNDS):
            for path, seed in files[index]:
                obj.GetAudioInformation(path)
                assert properties(obj) == expected[seed], (path, round_)
                assert repr(obj).startswith(f"AudioInformation2(file={path!r}")
                title = f"thread {index} round {round_} {seed}"
                obj.infoTitle = title
                obj.SaveAudioInformation(path)
                check = AudioInformation2()
                check.mp3TagInfoVersion = "auto"
                check.GetAudioInformation(path)
                assert check.infoTitle == title, path
                assert check.Frequency == expected[seed][1], path

    run_in_threads(work)
    for index in range(THREADS):
        for path, seed in files[index]:
            assert audioinformation2.File(path).tags["TITLE"] == [f"thread {index} round {ROUNDS - 1} {seed}"]


def test_threads_opening_files_get_their_own_files(shares):
    files, expected = shares

    def work(index):
        for _ in range(ROUNDS):
            for path, seed in files[index]:
                with audioinformation2.File(path) as f:
                    assert f.filename == path
                    assert f.type == expected[seed][0]
                    assert f.info.frequency == expected[seed][1]
                    assert f.info.channels == expected[seed][2]

    run_in_threads(work)


def test_threads_get_their_own_errors(tmp_path):
    def work(index):
        obj = AudioInformation2()
        present = write_wav(tmp_path / f"present{index}.wav", rate=8000 * (index + 1))
        for round_ in range(20):
            missing = str(tmp_path / f"missing-{index}-{round_}.wav")
            with pytest.raises(AudioInformationOSError) as raised:
                obj.GetAudioInformation(missing)
            assert raised.value.filename == missing
            with pytest.raises(FileNotFoundError) as opened:
                audioinformation2.File(missing)
            assert opened.value.filename == missing
            obj.GetAudioInformation(present)
            assert obj.Frequency == 8000 * (index + 1)

    run_in_threads(work)


@pytest.mark.parametrize("name", ["caf\udce9.wav", "\U0001f3b5 tone.wav", "plain.wav"],
                         ids=["escaped-byte", "beyond-the-bmp", "ascii"])
def test_names_pass_to_the_read_as_the_system_spells_them(tmp_path, name):
    path = os.path.join(os.fsencode(tmp_path), os.fsencode(name))
    write_wav(path.decode("utf-8", "surrogateescape"), rate=22050)
    text = os.fsdecode(path)

    class Text(str):
        pass

    for given in (text, Text(text)):
        obj = AudioInformation2()
        obj.GetAudioInformation(given)
        assert obj.Frequency == 22050
        assert obj.IsWAVFile(given) is True
        obj.infoTitle = "saved"
        obj.SaveAudioInformation(given)
        assert audioinformation2.File(given).tags["TITLE"] == ["saved"]


def every_property(obj):
    names = [name for name, kind, *_ in audioinformation2._interface_members() if kind == "get"]
    return {name: getattr(obj, name) for name in names} | {"SyncOnSave": obj.SyncOnSave,
                                                           "DiagnosticsEnabled": obj.DiagnosticsEnabled}


def test_a_new_object_starts_from_the_defaults_whatever_the_threads_objects_did(shares):
    files, _ = shares
    defaults = every_property(AudioInformation2())

    def work(index):
        for path, _ in files[index]:
            used = AudioInformation2()
            used.SyncOnSave = False
            used.DiagnosticsEnabled = True
            used.mp3TagInfoVersion = "auto"
            used.GetAudioInformation(path)
            audioinformation2.File(path)
            fresh = AudioInformation2()
            assert every_property(fresh) == defaults
            assert repr(fresh) == "AudioInformation2(file=None, Type=0 (none))"

    run_in_threads(work)
