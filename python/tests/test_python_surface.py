"""What makes the object feel like a Python object: paths of every kind,
booleans, cues as dicts, a repr, the version, docstrings and stubs made from
the interface table."""
import ast
import collections.abc
import os
import pathlib
import re

import pytest

import audioinformation2
from audioinformation2 import AudioInformation2
from conftest import SAMPLES, write_wav


class Named(os.PathLike):
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


@pytest.mark.parametrize("kind", ["str", "pathlib", "bytes", "pathlike-str", "pathlike-bytes"])
def test_file_names_of_every_kind(tmp_path, kind):
    path = write_wav(tmp_path / "tone.wav", channels=1, rate=8000, width=1, frames=80)
    name = {"str": path, "pathlib": pathlib.Path(path), "bytes": os.fsencode(path),
            "pathlike-str": Named(path), "pathlike-bytes": Named(os.fsencode(path))}[kind]
    o = AudioInformation2()
    o.GetAudioInformation(name)
    assert (o.Type, o.Frequency) == (audioinformation2.FileTypeWav, 8000)
    assert o.IsWAVFile(name) is True
    o.infoTitle = kind
    o.SetAudioInformation(fileName=name)
    back = AudioInformation2()
    back.GetAudioInformation(path)
    assert back.infoTitle == kind


def test_bytes_that_are_not_utf8_name_that_very_file(tmp_path):
    raw = os.path.join(os.fsencode(tmp_path), b"caf\xe9.wav")
    write_wav(os.fsdecode(raw), channels=1, rate=8000, width=1, frames=8)
    o = AudioInformation2()
    o.GetAudioInformation(raw)
    assert o.Size == os.path.getsize(raw)
    assert repr(o).startswith("AudioInformation2(file=" + repr(os.fsdecode(raw)))


def test_answers_are_booleans(obj, wav):
    assert obj.IsWAVFile(wav) is True
    assert obj.IsMP3File(wav) is False
    obj.mp3FastAnalysis = 1
    assert obj.mp3FastAnalysis is True
    obj.mp3FastAnalysis = 0
    assert obj.mp3FastAnalysis is False
    assert obj.WmaFormatEnabled in (True, False)


def test_cues_as_dicts(obj):
    assert obj.cues == []
    obj.InsertCue(200, 0, "b", None)
    obj.InsertCue(100, 10, "a", "note", Text="text", CodePage=1252)
    assert obj.cues == [
        {"cuePosition": 100, "cueLength": 10, "cueLabel": "a", "cueNote": "note", "cueText": "text",
         "cueLanguage": 0, "cueCountry": 0, "cueDialect": 0, "cueCodePage": 1252},
        {"cuePosition": 200, "cueLength": 0, "cueLabel": "b", "cueNote": None, "cueText": "",
         "cueLanguage": 0, "cueCountry": 0, "cueDialect": 0, "cueCodePage": 0},
    ]
    assert obj.cueNum == 1, "reading the cues leaves the current cue alone"


def test_repr_shows_the_file_and_its_main_properties(obj, tmp_path):
    assert repr(obj) == "AudioInformation2(file=None, Type=0 (none))"
    path = write_wav(tmp_path / "tone.wav", channels=2, rate=22050, width=2, frames=2205)
    obj.GetAudioInformation(path)
    obj.infoTitle = "It's"
    text = repr(obj)
    assert text.startswith(f"AudioInformation2(file={path!r}, Type=1 (WAV), Frequency=22050, Channels=2, "
                           "Duration=100, Bitrate=705600, Samples=2205, Size=")
    assert "infoTitle=\"It's\"" in text and text.endswith(")")
    assert "infoYear" not in text and "cueCount" not in text


def test_version_is_the_projects():
    assert re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+", audioinformation2.__version__)
    cmake = pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt"
    assert f"VERSION {audioinformation2.__version__}" in cmake.read_text()


def test_docstrings_come_from_the_interface_table():
    assert "method GetAudioInformation: Reads the file" in AudioInformation2.GetAudioInformation.__doc__
    # The interface's signature comes first, not pybind11's (*args, **kwargs) -> object.
    assert AudioInformation2.GetAudioInformation.__doc__.startswith("GetAudioInformation(fileName)\n\n")
    assert AudioInformation2.InsertCue.__doc__.startswith("InsertCue(Position, Length, Label, Note='', ")
    assert audioinformation2.scan.__doc__.startswith("scan(paths, *, jobs=None, ")
    assert AudioInformation2.Bitrate.__doc__.startswith("property Bitrate (read-only): Bit rate: bit/s for WAV")
    assert AudioInformation2.infoYear.__doc__ == "property infoYear: Year; 0 when the file has none."


def test_stubs_list_every_member_with_types():
    tree = ast.parse(audioinformation2._stub())
    top = {n.name for n in tree.body if isinstance(n, (ast.ClassDef, ast.FunctionDef))}
    assert {"AudioInformation2", "AudioInformationError", "ScanIterator", "scan"} <= top
    cls = next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "AudioInformation2")
    functions = {n.name: n for n in cls.body if isinstance(n, ast.FunctionDef)}
    for name in dir(AudioInformation2):
        if not name.startswith("_"):
            assert name in functions, name
    probe = functions["IsWAVFile"]
    assert ast.unparse(probe.returns) == "bool"
    assert ast.unparse(probe.args.args[1].annotation) == "_Path"
    insert = functions["InsertCue"]
    assert [a.arg for a in insert.args.args] == ["self", "Position", "Length", "Label", "Note", "Text", "Language",
                                                "Country", "Dialect", "CodePage"]
    assert ast.get_docstring(functions["Frequency"]) == "property Frequency (read-only): Sampling frequency in Hz."


def test_the_stubs_name_what_the_module_has_and_nothing_else():
    tree = ast.parse(audioinformation2._stub())
    stubbed = set()
    classes = {}
    for node in tree.body:
        if isinstance(node, ast.AnnAssign):
            stubbed.add(node.target.id)
        elif isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            stubbed.add(node.name)
        if isinstance(node, ast.ClassDef):
            classes[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)} | \
                                 {n.target.id for n in node.body if isinstance(n, ast.AnnAssign)}
    public = {name for name in dir(audioinformation2) if not name.startswith("_")} | {"__version__"}
    assert stubbed == public
    exception_members = {"hresult", "description", "source"}
    for name, members in classes.items():
        real = getattr(audioinformation2, name)
        inherited = set(dir(OSError if issubclass(real, OSError) else Exception)) if issubclass(real, Exception) \
            else set()
        # What a named tuple or a mapping has from its base, which the stub names as its base.
        for base in (tuple, collections.abc.MutableMapping):
            if issubclass(real, base):
                inherited |= set(dir(base))
        own = {m for m in dir(real) if not m.startswith("_")} - inherited
        stub = {m for m in members if not m.startswith("_")}
        if issubclass(real, Exception):
            stub -= exception_members  # set on each raised error, not on the class
        assert stub == own, name
