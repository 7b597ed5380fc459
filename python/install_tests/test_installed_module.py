"""The module as a user installs it from the wheel (scripts/check-python-package
runs these tests with the Python of a fresh virtual environment that holds the
wheel): it is the installed one, reads a sample named by a pathlib.Path with
both surfaces, and its stubs are installed beside it."""
import ast
import importlib.util
import os
import pathlib
import sys

import pytest

import audioinformation2

SOURCE = pathlib.Path(os.environ.get("AUDIOINFO_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
SAMPLE = SOURCE / "samples" / "pcm-info-cues.wav"


def test_the_module_is_the_installed_one():
    where = pathlib.Path(audioinformation2.__file__)
    assert where.parent == pathlib.Path(sys.prefix, "lib", f"python{sys.version_info.major}.{sys.version_info.minor}",
                                        "site-packages"), where
    assert f"VERSION {audioinformation2.__version__}" in (SOURCE / "CMakeLists.txt").read_text()


def test_the_automation_class_reads_a_path():
    o = audioinformation2.AudioInformation2()
    o.GetAudioInformation(SAMPLE)
    assert o.Frequency == 8000 and o.cueCount == 3, repr(o)
    assert o.IsWAVFile(SAMPLE) is True
    assert o.cues[0]["cueLabel"] == "Start"
    assert repr(o).startswith(f"AudioInformation2(file={str(SAMPLE)!r}, Type=1 (WAV), Frequency=8000")


def test_the_file_api_reads_a_path():
    with audioinformation2.File(SAMPLE) as f:
        assert f.info.frequency == 8000 and f.info.length > 0
        assert len(f.cues) == 3
    with pytest.raises(FileNotFoundError):
        audioinformation2.File(SAMPLE.with_name("no-such-file.wav"))


def test_the_stubs_are_installed():
    spec = importlib.util.find_spec("audioinformation2-stubs")
    stub = pathlib.Path(spec.submodule_search_locations[0]) / "__init__.pyi"
    tree = ast.parse(stub.read_text())
    cls = next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "AudioInformation2")
    names = {n.name for n in cls.body if isinstance(n, ast.FunctionDef)}
    assert {"GetAudioInformation", "InsertCue", "Frequency", "infoTitle", "cueCodePage", "cues"} <= names
