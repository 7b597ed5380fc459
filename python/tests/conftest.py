"""Fixtures for the audioinformation2 tests: temporary copies of files and
small WAV files made with Python's own wave module."""
import os
import pathlib
import shutil
import wave

import pytest

import audioinformation2

SAMPLES = pathlib.Path(os.environ.get("AUDIOINFO_SAMPLES",
                                      pathlib.Path(__file__).resolve().parents[2] / "samples"))


@pytest.fixture
def obj():
    return audioinformation2.AudioInformation2()


def write_wav(path, channels=2, rate=44100, width=2, frames=4410):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(b"\0" * (frames * channels * width))
    return str(path)


@pytest.fixture
def wav(tmp_path):
    return write_wav(tmp_path / "tone.wav")


def copy_to(tmp_path, source, name=None):
    target = tmp_path / (name or pathlib.Path(source).name)
    shutil.copyfile(source, target)
    return str(target)
