"""The object's members under their interface names, and their behaviour
through the dispatcher: defaults, settings, text, cues, probes and errors."""
import errno

import pytest

import audioinformation2
from audioinformation2 import AudioInformation2, AudioInformationError
from conftest import write_wav

FILE_ACCESS_ERROR = 0x80040309
DISP_E_OVERFLOW = 0x8002000A
DISP_E_TYPEMISMATCH = 0x80020005
DISP_E_BADPARAMCOUNT = 0x8002000E

METHODS = ["GetAudioInformation", "SetAudioInformation", "IsWAVFile", "IsMP3File", "IsMP2File",
           "IsMPCFile", "IsAVIFile", "IsWMAFile", "IsOggVorbisFile", "IsAudioFile", "IsInfoSupported",
           "GenreToString", "InsertCue", "DeleteCue"]
READ_ONLY = ["Frequency", "Bitrate", "Duration", "Size", "Samples", "Channels", "BitsPerSample",
             "FormatTag", "FormatString", "Type", "cueCount"]
READ_WRITE = ["mp3TagInfoVersion", "WmaFormatEnabled", "mp3FastAnalysis", "infoAlbum", "infoArtist",
              "infoComments", "infoCopyright", "infoGenre", "infoTitle", "infoYear", "infoURL",
              "infoTrack", "infoEncodedBy", "infoComposer", "infoGenreS", "infoOriginalArtist",
              "cueNum", "cuePosition", "cueLength", "cueLabel", "cueNote", "cueText", "cueLanguage",
              "cueCountry", "cueDialect", "cueCodePage"]
TEXTS = ["infoAlbum", "infoArtist", "infoComments", "infoCopyright", "infoTitle", "infoURL",
         "infoEncodedBy", "infoComposer", "infoGenreS", "infoOriginalArtist"]
PROBES = ["IsWAVFile", "IsMP3File", "IsMP2File", "IsMPCFile", "IsAVIFile", "IsWMAFile",
          "IsOggVorbisFile", "IsAudioFile", "IsInfoSupported"]


def test_every_member_has_its_interface_name():
    for name in METHODS:
        assert callable(getattr(AudioInformation2, name)), name
    for name in READ_ONLY + READ_WRITE:
        assert isinstance(getattr(AudioInformation2, name), property), name
    for name in READ_ONLY:
        assert getattr(AudioInformation2, name).fset is None, name
    for name in READ_WRITE:
        assert getattr(AudioInformation2, name).fset is not None, name
    assert AudioInformation2.InsertCue.__doc__.count(
        "InsertCue(Position, Length, Label, Note='', Text='', Language=0, Country=0, Dialect=0, CodePage=0)") == 1
    assert "property infoTitle" in AudioInformation2.infoTitle.__doc__


def test_new_object(obj):
    assert obj.infoGenre == 12
    assert obj.mp3TagInfoVersion == 1
    assert obj.mp3FastAnalysis == 0
    assert obj.Type == audioinformation2.FileTypeNone
    assert obj.FormatString == ""
    assert obj.cueCount == 0 and obj.cueNum == 0
    assert obj.WmaFormatEnabled in (0, 1)
    for name in TEXTS:
        assert getattr(obj, name) == "", name
    for name in READ_ONLY[:8]:
        assert getattr(obj, name) == 0, name


@pytest.mark.parametrize("value, expected", [(0, 1), (-5, 1), (3, 2), (2, 2), (1, 1), (32767, 2)])
def test_tag_version_is_clamped(obj, value, expected):
    obj.mp3TagInfoVersion = value
    assert obj.mp3TagInfoVersion == expected


@pytest.mark.parametrize("value, expected", [(1, 1), (-1, -1), (0, 0), (7, 7), (True, 1), (False, 0)])
def test_fast_analysis_keeps_its_exact_value(obj, value, expected):
    obj.mp3FastAnalysis = value
    assert obj.mp3FastAnalysis == expected


def test_wma_flag_reads_one_or_zero(obj):
    obj.WmaFormatEnabled = True
    assert obj.WmaFormatEnabled in (0, 1)
    obj.WmaFormatEnabled = False
    assert obj.WmaFormatEnabled == 0
    assert obj.IsWMAFile("/no/such/file.wma") == 0


@pytest.mark.parametrize("name", TEXTS)
def test_text_properties(obj, name):
    setattr(obj, name, "caf\u00e9 \u20ac")
    assert getattr(obj, name) == "caf\u00e9 \u20ac"
    setattr(obj, name, "cut\0here")
    assert getattr(obj, name) == "cut"
    setattr(obj, name, None)
    assert getattr(obj, name) == ""


def test_numbers_are_stored_unchanged(obj):
    obj.infoGenre = 200
    obj.infoTrack = -3
    obj.infoYear = 2147483647
    assert (obj.infoGenre, obj.infoTrack, obj.infoYear) == (200, -3, 2147483647)
    obj.infoGenreS = "Jazz"
    assert obj.infoGenre == 200, "genre number and text are independent"


def test_genre_names(obj):
    assert obj.GenreToString(17) == "Rock"
    assert obj.GenreToString(nGenre=0) == "Blues"
    assert obj.GenreToString(147) == obj.GenreToString(147)
    assert obj.GenreToString(-1) == obj.GenreToString(12)


def test_cue_list(obj):
    assert obj.cueLabel == ""
    obj.InsertCue(300, 0, "c")
    obj.InsertCue(100, 10, "a", "note a", Text="text a", CodePage=1252)
    obj.InsertCue(200, 0, "b", Language=9, Country=1, Dialect=2)
    assert obj.cueCount == 3 and obj.cueNum == 2
    assert (obj.cuePosition, obj.cueLabel, obj.cueLanguage, obj.cueCountry, obj.cueDialect) == (200, "b", 9, 1, 2)
    assert (obj.cueNote, obj.cueText, obj.cueCodePage) == ("", "", 0)
    obj.cueNum = 0
    assert (obj.cueNum, obj.cuePosition, obj.cueLength, obj.cueNote, obj.cueText, obj.cueCodePage) == (
        1, 100, 10, "note a", "text a", 1252)
    obj.cueNum = 99
    assert (obj.cueNum, obj.cueLabel) == (3, "c")
    # Moving the first cue to the end sorts the list; the cursor keeps its place.
    obj.cueNum = 1
    obj.cuePosition = 1000
    assert (obj.cueNum, obj.cuePosition, obj.cueLabel) == (1, 200, "b")
    obj.cueNum = 3
    assert (obj.cuePosition, obj.cueLabel, obj.cueCodePage) == (1000, "a", 1252)
    obj.cueLength = -5
    assert obj.cueLength == 0
    obj.cueLabel = None
    assert obj.cueLabel is None
    obj.DeleteCue()
    assert (obj.cueCount, obj.cueNum) == (2, 2)
    obj.DeleteCue()
    obj.DeleteCue()
    obj.DeleteCue()
    assert (obj.cueCount, obj.cueNum, obj.cuePosition, obj.cueLabel) == (0, 0, 0, "")


def test_insert_cue_with_null_strings(obj):
    obj.InsertCue(5, 0, None, None, None)
    assert (obj.cueLabel, obj.cueNote, obj.cueText) == (None, None, None)


@pytest.mark.parametrize("method", PROBES[:-1] + ["GetAudioInformation"])
def test_missing_file_raises_file_access_error(obj, tmp_path, method):
    obj.WmaFormatEnabled = True
    if method == "IsWMAFile" and obj.WmaFormatEnabled == 0:
        pytest.skip("no WMA tag editor in this build: IsWMAFile answers no without looking")
    with pytest.raises(AudioInformationError) as caught:
        getattr(obj, method)(str(tmp_path / "missing.mp3"))
    error = caught.value
    assert error.hresult == FILE_ACCESS_ERROR
    assert error.description == "File Access error."
    assert error.source == "TavloAudioInformation2.AudioInformation2.2"
    assert "File Access error: No such file or directory" in str(error)
    assert isinstance(error, OSError) and error.errno == errno.ENOENT
    assert error.filename == str(tmp_path / "missing.mp3")


def test_missing_file_keeps_the_type_of_its_name(obj, tmp_path):
    with pytest.raises(AudioInformationError):
        obj.GetAudioInformation(str(tmp_path / "missing.ogg"))
    assert obj.Type == audioinformation2.FileTypeOggVorbis
    assert obj.IsInfoSupported(str(tmp_path / "missing.wav")) == 0
    assert obj.Type == audioinformation2.FileTypeWav


def test_write_to_missing_file_succeeds_quietly(obj, tmp_path):
    obj.SetAudioInformation(str(tmp_path / "missing.wav"))
    assert obj.Type == audioinformation2.FileTypeWav
    assert not (tmp_path / "missing.wav").exists()


def test_probes_on_a_wav_file(obj, tmp_path, wav):
    answers = {name: getattr(obj, name)(wav) for name in PROBES}
    assert answers["IsWAVFile"] == 1
    assert answers["IsAudioFile"] == 1
    assert answers["IsInfoSupported"] == 1
    for name in ["IsMP3File", "IsMP2File", "IsMPCFile", "IsAVIFile", "IsWMAFile", "IsOggVorbisFile"]:
        assert answers[name] == 0, name
    # The content decides, whatever the name says.
    disguised = write_wav(tmp_path / "x.mp3")
    assert obj.IsAudioFile(disguised) == 1
    assert obj.Type == audioinformation2.FileTypeMpeg


def test_probes_on_a_text_file(obj, tmp_path):
    text = tmp_path / "x.txt"
    text.write_bytes(b"just some text, not audio\n" * 10)
    for name in PROBES:
        assert getattr(obj, name)(str(text)) == 0, name
    assert obj.Type == audioinformation2.FileTypeNone


def test_reading_a_wav_file(obj, tmp_path):
    path = write_wav(tmp_path / "tone.WAV", channels=2, rate=22050, width=2, frames=2205)
    obj.GetAudioInformation(path)
    assert obj.Type == audioinformation2.FileTypeWav
    assert obj.Size == (tmp_path / "tone.WAV").stat().st_size
    if obj.Frequency == 0:
        pytest.skip("no WAV reader in this build")
    assert (obj.Frequency, obj.Channels, obj.BitsPerSample, obj.FormatTag) == (22050, 2, 16, 1)
    assert obj.Samples == 2205
    assert obj.Duration == 100
    assert obj.FormatString != ""


def test_unknown_extension_reads_only_the_size(obj, tmp_path, wav):
    other = tmp_path / "notes.mp3x"
    other.write_bytes(b"no audio in here" * 10)
    obj.infoTitle = "kept?"
    obj.GetAudioInformation(str(other))
    assert (obj.Type, obj.Size, obj.Frequency, obj.infoTitle) == (0, other.stat().st_size, 0, "")


def test_unknown_extension_is_read_by_its_content(obj, tmp_path, wav):
    other = tmp_path / "tone.mp3x"
    other.write_bytes(open(wav, "rb").read())
    obj.GetAudioInformation(str(other))
    assert (obj.Type, obj.Size, obj.Frequency) == (1, other.stat().st_size, 44100)


@pytest.mark.parametrize("name, value, hresult", [
    ("infoGenre", 40000, DISP_E_OVERFLOW),
    ("infoTrack", -32769, DISP_E_OVERFLOW),
    ("infoYear", 2 ** 31, DISP_E_OVERFLOW),
    ("infoYear", 2 ** 80, DISP_E_OVERFLOW),
    ("infoYear", "nineteen", DISP_E_TYPEMISMATCH),
    ("cueLanguage", "x", DISP_E_TYPEMISMATCH),
])
def test_dispatch_errors_on_put(obj, name, value, hresult):
    before = getattr(obj, name)
    with pytest.raises(AudioInformationError) as caught:
        setattr(obj, name, value)
    assert caught.value.hresult == hresult
    assert caught.value.source is None
    assert getattr(obj, name) == before


def test_numbers_in_text_are_converted(obj):
    obj.infoYear = " 1999 "
    obj.infoTitle = 42
    assert (obj.infoYear, obj.infoTitle) == (1999, "42")


def test_wrong_argument_counts(obj):
    for call in [lambda: obj.InsertCue(1, 2), lambda: obj.GetAudioInformation(),
                 lambda: obj.DeleteCue(1), lambda: obj.InsertCue(*range(10))]:
        with pytest.raises(AudioInformationError) as caught:
            call()
        assert caught.value.hresult == DISP_E_BADPARAMCOUNT
    with pytest.raises(AudioInformationError) as caught:
        obj.GenreToString(70000)
    assert caught.value.hresult == DISP_E_OVERFLOW


def test_keyword_arguments(obj):
    obj.InsertCue(Label="k", Position=7, Length=1, dialect=4)
    assert (obj.cuePosition, obj.cueLength, obj.cueLabel, obj.cueDialect) == (7, 1, "k", 4)
    with pytest.raises(TypeError):
        obj.InsertCue(1, 2, "x", Colour=3)
    with pytest.raises(TypeError):
        obj.InsertCue(1, 2, "x", 3.5)


def test_read_only_properties_refuse_assignment(obj):
    for name in READ_ONLY:
        with pytest.raises(AttributeError):
            setattr(obj, name, 1)


def test_module_constants():
    assert audioinformation2.PROGID == "TavloAudioInformation2.AudioInformation2"
    assert audioinformation2.VERSIONED_PROGID == "TavloAudioInformation2.AudioInformation2.2"
    assert [audioinformation2.FileTypeNone, audioinformation2.FileTypeWav, audioinformation2.FileTypeMpeg,
            audioinformation2.FileTypeOggVorbis, audioinformation2.FileTypeMpc, audioinformation2.FileTypeAvi,
            audioinformation2.FileTypeWma] == list(range(7))


def test_diagnostics_are_off_until_asked_for(obj, tmp_path):
    noise = tmp_path / "noise.mp3"
    noise.write_bytes(bytes((i * 7919 + 13) % 251 for i in range(4000)))
    assert obj.DiagnosticsEnabled is False
    obj.GetAudioInformation(str(noise))
    assert obj.Findings() == []
    obj.DiagnosticsEnabled = True
    obj.GetAudioInformation(str(noise))
    codes = [f["code"] for f in obj.Findings()]
    assert "no-mpeg-frame" in codes
    assert all(set(f) == {"code", "offset", "message"} for f in obj.Findings())


def test_constants_of_the_flac_and_ogg_formats():
    assert (audioinformation2.FileTypeFlac, audioinformation2.FileTypeOggOpus, audioinformation2.FileTypeOggFlac) == (7, 8, 9)


def test_tag_version_minus_one_is_auto(obj):
    # -1 is the automation hosts' "auto"; a number ends it.
    obj.mp3TagInfoVersion = -1
    assert obj.mp3TagInfoVersion == "auto"
    obj.mp3TagInfoVersion = 1
    assert obj.mp3TagInfoVersion == 1
