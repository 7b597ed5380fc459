"""File names are bytes: a name that is not UTF-8 reaches the object as the
str that os.fsdecode gives it (surrogate escapes) and opens that very file,
through the binding and through the audioinfo command."""
import json
import os
import subprocess

import pytest

from audioinformation2 import AudioInformation2, AudioInformationError
from conftest import write_wav

FILE_ACCESS_ERROR = 0x80040309
LATIN1_NAME = b"caf\xe9.wav"


@pytest.fixture
def latin1_wav(tmp_path):
    path = os.path.join(os.fsencode(tmp_path), LATIN1_NAME)
    write_wav(os.fsdecode(path), channels=1, rate=8000, width=1, frames=8)
    return path


def test_a_latin1_name_is_read_and_written(latin1_wav):
    name = os.fsdecode(latin1_wav)
    assert "\udce9" in name
    o = AudioInformation2()
    o.GetAudioInformation(name)
    assert o.Frequency == 8000
    assert o.Size == os.path.getsize(latin1_wav)
    o.infoTitle = "X"
    o.SetAudioInformation(name)
    assert os.listdir(os.path.dirname(latin1_wav)) == [LATIN1_NAME]

    back = AudioInformation2()
    back.GetAudioInformation(name)
    assert back.infoTitle == "X"
    assert back.IsWAVFile(name) == 1


def test_unpaired_surrogates_in_texts_come_back_as_they_went_in(obj):
    obj.infoTitle = "a\ud800b\udce9"
    assert obj.infoTitle == "a\ud800b\udce9"


@pytest.mark.parametrize("lone", ["\ud800", "\udc41", "\udfff"])
def test_a_name_with_other_unpaired_surrogates_opens_nothing(tmp_path, obj, lone):
    with pytest.raises(AudioInformationError) as error:
        obj.GetAudioInformation(str(tmp_path / ("x" + lone + ".wav")))
    assert error.value.hresult == FILE_ACCESS_ERROR


def audioinfo(*args):
    cli = os.environ.get("AUDIOINFO_CLI")
    if not cli or not os.path.exists(cli):
        pytest.skip("the audioinfo command is not built")
    return subprocess.run([cli, *args], capture_output=True, check=False)


def test_the_command_reads_writes_and_lists_a_latin1_name(latin1_wav):
    write = audioinfo(b"write", latin1_wav, b"--set", b"infoTitle=X")
    assert write.returncode == 0, write.stderr

    text = audioinfo(latin1_wav)
    assert text.returncode == 0, text.stderr
    assert text.stdout.startswith(latin1_wav + b"\n")
    assert b"infoTitle          X\n" in text.stdout

    listed = audioinfo(b"--json", latin1_wav)
    assert listed.returncode == 0, listed.stderr
    record = json.loads(listed.stdout.decode("utf-8"))
    assert os.fsencode(record["file"]) == latin1_wav
    assert record["infoTitle"] == "X"
    assert record["Type"] == 1

    o = AudioInformation2()
    o.GetAudioInformation(record["file"])
    assert o.infoTitle == "X"
