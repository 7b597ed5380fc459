"""End to end over the bundled samples, whatever formats are there: reading,
probing, tag and cue round trips through the writers that exist."""
import math
import pathlib
import shutil
import struct
import subprocess
import wave

import pytest

import audioinformation2
from conftest import SAMPLES, copy_to

TYPES = {".wav": 1, ".mp3": 2, ".mp2": 2, ".mp1": 2, ".mpg": 2, ".mpeg": 2, ".ogg": 3,
         ".mpc": 4, ".mp+": 4, ".avi": 5, ".wma": 6}
OWN_PROBE = {".wav": "IsWAVFile", ".mp3": "IsMP3File", ".mp2": "IsMP2File", ".ogg": "IsOggVorbisFile",
             ".mpc": "IsMPCFile", ".mp+": "IsMPCFile", ".avi": "IsAVIFile", ".wma": "IsWMAFile"}
PROBES = ["IsWAVFile", "IsMP3File", "IsMP2File", "IsMPCFile", "IsAVIFile", "IsWMAFile", "IsOggVorbisFile",
          "IsAudioFile", "IsInfoSupported"]
WRITTEN = {".wav", ".mp3", ".mp2", ".mp1", ".mpg", ".mpeg", ".ogg", ".mpc", ".mp+", ".wma"}
PROPERTIES = ["Type", "Frequency", "Bitrate", "Duration", "Size", "Samples", "Channels", "BitsPerSample",
              "FormatTag", "FormatString", "infoAlbum", "infoArtist", "infoComments", "infoCopyright",
              "infoGenre", "infoTitle", "infoYear", "infoURL", "infoTrack", "infoEncodedBy", "infoComposer",
              "infoGenreS", "infoOriginalArtist", "cueCount"]


def write_tone(path, seconds=1.0, rate=44100):
    """A stereo 16-bit sine tone, so that encoders have something to encode."""
    frames = int(seconds * rate)
    data = b"".join(struct.pack("<hh", v, v) for v in
                    (int(8000 * math.sin(2 * math.pi * 440 * i / rate)) for i in range(frames)))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)
    return str(path)


def samples(extensions=None):
    if not SAMPLES.is_dir():
        return []
    return sorted(p for p in SAMPLES.iterdir()
                  if p.is_file() and p.suffix.lower() in TYPES and (extensions is None or p.suffix.lower() in extensions))


def snapshot(obj):
    state = {name: getattr(obj, name) for name in PROPERTIES}
    cues = []
    for n in range(1, obj.cueCount + 1):
        obj.cueNum = n
        cues.append((obj.cuePosition, obj.cueLength, obj.cueLabel, obj.cueNote, obj.cueText))
    state["cues"] = cues
    return state


def read(path, tag_version=1):
    obj = audioinformation2.AudioInformation2()
    obj.mp3TagInfoVersion = tag_version
    obj.GetAudioInformation(str(path))
    return obj


def ids(paths):
    return [p.name for p in paths]


@pytest.mark.parametrize("sample", samples(), ids=ids(samples()))
def test_reading_a_sample(sample, tmp_path):
    ext = sample.suffix.lower()
    path = copy_to(tmp_path, sample)
    before = pathlib.Path(path).read_bytes()
    obj = read(path)
    assert obj.Type in (TYPES[ext], audioinformation2.FileTypeNone)
    assert pathlib.Path(path).read_bytes() == before, "reading changed the file"
    if ext in (".mp3", ".mp2", ".ogg"):
        assert obj.Size == len(before)
    if ext == ".mpc" and obj.Type:
        # The stream's own bytes: a trailing ID3v1 tag is not counted.
        assert obj.Size in (len(before), len(before) - 128)
    assert 0 <= obj.Size <= len(before) or ext == ".wma"
    if obj.Frequency > 0:
        assert obj.Channels >= 1
        assert obj.Duration >= 0 and obj.Samples >= 0 and obj.Bitrate >= 0
        assert isinstance(obj.FormatString, str)
    # Reading again gives the same state.
    assert snapshot(read(path)) == snapshot(obj)


@pytest.mark.parametrize("sample", samples(), ids=ids(samples()))
def test_probing_a_sample(sample, tmp_path):
    ext = sample.suffix.lower()
    path = copy_to(tmp_path, sample)
    probe = audioinformation2.AudioInformation2()
    answers = {name: getattr(probe, name)(path) for name in PROBES}
    # Answers are exactly 1 or 0, and they agree with each other (a sample may
    # be too short for its probe, so its own probe may say no).
    assert set(answers.values()) <= {0, 1}
    assert not (answers["IsMP3File"] and answers["IsMP2File"])
    own = OWN_PROBE.get(ext)
    if own and answers[own]:
        assert answers["IsAudioFile"] == 1
        if ext in (".wav", ".mp3", ".mp2", ".ogg", ".mpc", ".mp+"):
            assert answers["IsInfoSupported"] == 1
    # Probes read nothing into the object.
    assert probe.Frequency == 0 and probe.infoTitle == ""


TAGS = {"infoTitle": "Round trip", "infoArtist": "Caf\u00e9 Artist", "infoAlbum": "Album \u20ac",
        "infoComments": "comment", "infoYear": 1999}


def cues_of(obj):
    cues = []
    for n in range(1, obj.cueCount + 1):
        obj.cueNum = n
        cues.append({"cuePosition": obj.cuePosition, "cueLabel": obj.cueLabel})
    return cues


def round_trip(path, tmp_path, tag_version):
    """Sets tags, writes, reads back; skips when the build has no writer."""
    ext = pathlib.Path(path).suffix.lower()
    obj = read(path, tag_version)
    if obj.Type == 0:
        pytest.skip(f"{pathlib.Path(path).name}: not read by this build")
    original = pathlib.Path(path).read_bytes()
    for name, value in TAGS.items():
        setattr(obj, name, value)
    obj.SetAudioInformation(path)
    written = pathlib.Path(path).read_bytes()
    if written == original:
        pytest.skip(f"no {ext} writer in this build")
    back = read(path, tag_version)
    for name, value in TAGS.items():
        assert getattr(back, name) == value, name
    # Technical values stay what they were.
    for name in ["Type", "Frequency", "Channels", "Samples", "Duration"]:
        assert getattr(back, name) == getattr(obj, name), name
    # Saving again without changes changes nothing. (Cues of equal position
    # read from markers change places: each one read goes before the others
    # of its position.)
    positions = [cue["cuePosition"] for cue in cues_of(back)]
    back.SetAudioInformation(path)
    if len(set(positions)) == len(positions):
        assert pathlib.Path(path).read_bytes() == written
    # Characters outside the ANSI code page reach 8-bit files as '?'; WMA
    # keeps its text in UTF-16, Vorbis comments and WAV in UTF-8, ID3v2 in
    # UTF-16, and Musepack puts what ID3v1 can't hold into an APEv2 tag.
    back.infoTitle = "\u03a9mega"
    back.SetAudioInformation(path)
    unicode = ext in (".wma", ".ogg", ".wav", ".mpc") or (TYPES[ext] == 2 and tag_version == 2)
    assert read(path, tag_version).infoTitle == ("\u03a9mega" if unicode else "?mega")
    assert not [p for p in tmp_path.iterdir() if p.name != pathlib.Path(path).name], "temporary files left"


@pytest.mark.parametrize("tag_version", [1, 2])
@pytest.mark.parametrize("sample", samples(WRITTEN), ids=ids(samples(WRITTEN)))
def test_tag_round_trip(sample, tmp_path, tag_version):
    if tag_version == 2 and TYPES[sample.suffix.lower()] != 2:
        pytest.skip("the tag version only concerns MPEG files")
    round_trip(copy_to(tmp_path, sample), tmp_path, tag_version)


# Files made at test time by peer encoders from a 44100 Hz stereo WAV file:
# (name, program, command, own probe, probes that must say no).
ENCODED = [
    ("lame.mp3", "lame", "lame --quiet -b 128 {src} {out}", "IsMP3File", ["IsMP2File", "IsWAVFile"]),
    ("twolame.mp2", "twolame", "twolame --quiet -b 192 {src} {out}", "IsMP2File", ["IsMP3File", "IsWAVFile"]),
    ("oggenc.ogg", "oggenc", "oggenc -Q -q 3 -o {out} {src}", "IsOggVorbisFile", ["IsMP3File", "IsWAVFile"]),
    ("ffmpeg.wma", "ffmpeg", "ffmpeg -loglevel error -y -i {src} -c:a wmav2 -b:a 128k {out}", "IsWMAFile",
     ["IsMP3File", "IsWAVFile"]),
    ("ffmpeg.avi", "ffmpeg", "ffmpeg -loglevel error -y -i {src} -c:a pcm_s16le {out}", "IsAVIFile",
     ["IsMP3File", "IsWAVFile"]),
]


@pytest.mark.parametrize("name, program, command, own, others", ENCODED, ids=[e[0] for e in ENCODED])
def test_encoded_file(tmp_path, name, program, command, own, others):
    if shutil.which(program) is None:
        pytest.skip(f"{program} is not installed")
    src = write_tone(tmp_path / "source.wav")
    out = tmp_path / name
    subprocess.run(command.format(src=src, out=out), shell=True, check=True)
    (tmp_path / "source.wav").unlink()
    obj = read(out)
    assert obj.Type == TYPES[out.suffix]
    if obj.Frequency == 0:
        pytest.skip(f"{name}: not read by this build")
    assert (obj.Frequency, obj.Channels) == (44100, 2)
    assert abs(obj.Duration - 1000) <= 100
    probe = audioinformation2.AudioInformation2()
    if own != "IsWMAFile" or probe.WmaFormatEnabled:
        assert getattr(probe, own)(str(out)) == 1
    for other in others:
        assert getattr(probe, other)(str(out)) == 0, other
    assert probe.IsAudioFile(str(out)) == 1
    if out.suffix in WRITTEN:
        round_trip(str(out), tmp_path, 2 if out.suffix == ".mp3" else 1)


@pytest.mark.parametrize("sample", samples({".wav"}), ids=ids(samples({".wav"})))
def test_cue_round_trip(sample, tmp_path):
    path = copy_to(tmp_path, sample)
    obj = read(path)
    if obj.Type == 0 or obj.Frequency == 0:
        pytest.skip(f"{sample.name}: not read by this build")
    original = pathlib.Path(path).read_bytes()
    while obj.cueCount:
        obj.DeleteCue()
    obj.InsertCue(300, 0, "third")
    obj.InsertCue(100, 50, "first", "a note", "a text")
    obj.InsertCue(200, 0, "second")
    obj.SetAudioInformation(path)
    if pathlib.Path(path).read_bytes() == original:
        pytest.skip("no WAV writer in this build")
    back = read(path)
    cues = snapshot(back)["cues"]
    assert [(c[0], c[2]) for c in cues] == [(100, "first"), (200, "second"), (300, "third")]
    assert cues[0][3:] == ("a note", "a text")
    assert cues[0][1] == 50
