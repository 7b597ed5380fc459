"""audioinformation2.File: the tasks people do with a tagging library, each as short as there,
with Python's own exceptions."""
import errno
import os
import shutil

import pytest

import audioinformation2
from audioinformation2 import File, NotAudioError
from conftest import SAMPLES, copy_to, write_wav

MP3 = SAMPLES / "mpeg1-layer3-cbr128.mp3"


def test_read_a_title():
    assert File(MP3).tags["TITLE"] == ["Constant 128 kbit/s"]
    assert File(MP3).tags["title"] == ["Constant 128 kbit/s"], "names in any case"


def test_set_a_title_and_save_reaches_the_id3v2_tag_players_read(tmp_path):
    path = copy_to(tmp_path, MP3)
    f = File(path)
    f.tags["TITLE"] = "New"
    f.save()
    assert File(path).tags["TITLE"] == ["New"]
    v2 = audioinformation2.AudioInformation2()
    v2.mp3TagInfoVersion = 2
    v2.GetAudioInformation(str(path))
    assert v2.infoTitle == "New", "the ID3v2 tag the file has is updated, not only ID3v1"
    if shutil.which("ffprobe"):
        import subprocess
        out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of",
                              "default=nw=1:nk=1", str(path)], capture_output=True, text=True).stdout
        assert out.strip() == "New"


def test_walk_a_folder(tmp_path):
    for name in ["a.wav", "b.wav"]:
        write_wav(tmp_path / name, frames=44100)
    lengths = {p.name: File(p).info.length for p in sorted(tmp_path.glob("*.wav"))}
    assert lengths == {"a.wav": 1.0, "b.wav": 1.0}


def test_read_the_duration_in_seconds():
    assert File(MP3).info.length == pytest.approx(6.034286)
    assert isinstance(File(SAMPLES / "vorbis-mono.ogg").info.length, float)


def test_read_the_bit_rate_in_bits_per_second_for_every_type():
    assert File(MP3).info.bitrate == 128000
    assert File(SAMPLES / "vorbis-mono.ogg").info.bitrate == 24000


def test_read_the_stream_properties():
    info = File(SAMPLES / "basic-tone.wav").info
    assert (info.frequency, info.channels, info.bits) == (8000, 1, 16)
    assert File(MP3).type == audioinformation2.FileTypeMpeg


def test_catch_a_missing_file(tmp_path):
    with pytest.raises(FileNotFoundError) as caught:
        File(tmp_path / "missing.mp3")
    assert caught.value.errno == errno.ENOENT
    assert caught.value.filename == str(tmp_path / "missing.mp3")
    assert caught.value.strerror == os.strerror(errno.ENOENT)


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every file")
def test_catch_a_file_that_can_not_be_read(tmp_path):
    path = write_wav(tmp_path / "locked.wav")
    os.chmod(path, 0)
    with pytest.raises(PermissionError):
        File(path)


def test_catch_a_file_that_is_not_audio(tmp_path):
    (tmp_path / "b.mp3").write_text("hi\n")
    with pytest.raises(NotAudioError) as caught:
        File(tmp_path / "b.mp3")
    assert isinstance(caught.value, ValueError)
    assert "no MPEG frame" in str(caught.value)
    (tmp_path / "c.xyz").write_bytes(b"\0" * 100)
    with pytest.raises(NotAudioError):
        File(tmp_path / "c.xyz")


def test_list_every_tag():
    tags = dict(File(MP3).tags)
    assert tags["ARTIST"] == ["lame"]
    assert tags["DATE"] == ["2024"]
    assert tags["TRACKNUMBER"] == ["1"]
    assert tags["GENRE"] == ["Rock"], 'a table genre "(17)" reads as its name'
    assert "COMPOSER" not in tags, "a tag the file does not have is absent"


def test_set_several_tags_and_numbers(tmp_path):
    path = write_wav(tmp_path / "t.wav")
    with File(path) as f:
        f.tags.update({"ARTIST": "Björk", "ALBUM": "Homogenic", "DATE": 1997, "TRACKNUMBER": "3/10"})
        f.save()
    tags = File(path).tags
    # INFO's ITRK keeps the whole "3/10".
    assert (tags["ARTIST"], tags["ALBUM"], tags["DATE"], tags["TRACKNUMBER"]) == (
        ["Björk"], ["Homogenic"], ["1997"], ["3/10"])
    # INFO has no place for it: the tag moves into a new ID3 chunk.
    tags["NOSUCHTAG"] = "x"
    assert tags["NOSUCHTAG"] == ["x"]
    # An AVI file's INFO list is read only: nothing else takes the name.
    with pytest.raises(KeyError):
        File(SAMPLES / "pcm-audio.avi").tags["NOSUCHTAG"] = "x"
    with pytest.raises(TypeError):
        tags["ARTIST"] = [1]


def test_delete_the_tags(tmp_path):
    path = copy_to(tmp_path, MP3)
    File(path).delete_tags()
    assert dict(File(path).tags) == {}


def test_read_cue_points():
    cues = File(SAMPLES / "pcm-info-cues.wav").cues
    assert [c.position for c in cues] == [0, 4000, 11000]
    assert cues[0].label == "Start"


def test_a_save_the_system_refuses_is_an_os_error(tmp_path):
    path = copy_to(tmp_path, MP3)
    f = File(path)
    os.remove(path)
    f.tags["TITLE"] = "x"
    with pytest.raises(OSError) as caught:
        f.save()
    assert caught.value.errno is not None


def test_the_automation_class_takes_auto_for_the_tag_version():
    o = audioinformation2.AudioInformation2()
    assert o.mp3TagInfoVersion == 1, "the default stays ID3v1"
    o.mp3TagInfoVersion = "auto"
    assert o.mp3TagInfoVersion == "auto"
    o.GetAudioInformation(str(MP3))
    assert o.infoTitle == "Constant 128 kbit/s"
    o.mp3TagInfoVersion = 2
    assert o.mp3TagInfoVersion == 2
    with pytest.raises(audioinformation2.AudioInformationError):
        o.mp3TagInfoVersion = "two"
