"""The tag model from Python: o.tags (unified names to lists of str), o.native_tags, o.pictures,
saved by the checked save. Formats join by a row; a row whose reader gives no tag map yet is
skipped with the reason."""
import hashlib

import pytest

import audioinformation2
from audioinformation2 import File
from conftest import SAMPLES, copy_to

PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082")

ROWS = ["mpeg1-layer3-cbr128.mp3", "vorbis-mono.ogg", "flac-stereo.flac", "opus-stereo.opus",
        "aac-mutagen-tagged.m4a", "tone-tagged.wma", "wavpack-apev2.wv", "monkey-built-apev2.ape"]


def tagged_copy(tmp_path, name):
    path = copy_to(tmp_path, SAMPLES / name)
    f = File(path)
    if f._object.NativeTagKind == "none":
        pytest.skip("%s: the format's reader gives no tag map yet" % name)
    return path, f


def test_every_object_has_the_tag_views():
    o = audioinformation2.AudioInformation2()
    o.GetAudioInformation(str(SAMPLES / "vorbis-mono.ogg"))
    assert isinstance(o.NativeTagKind, str)
    assert isinstance(o.native_tags, list)
    assert len(o.pictures) == len(o._pictures())
    assert dict(o.tags).get("TITLE", ["Mono Tone"]) == ["Mono Tone"]


def test_a_format_without_a_tag_map_shows_its_info_properties(tmp_path):
    o = audioinformation2.AudioInformation2()
    o.GetAudioInformation(str(SAMPLES / "pcm-info-cues.wav"))
    if o.NativeTagKind != "none":
        pytest.skip("WAV gives a tag map now")
    for name, values in o.tags.items():
        assert isinstance(values, list) and all(isinstance(v, str) for v in values), name


@pytest.mark.parametrize("name", ROWS)
def test_several_values_round_trip_through_the_checked_save(tmp_path, name):
    path, f = tagged_copy(tmp_path, name)
    f.tags["ARTIST"] = ["One", "Two"]
    f.tags["REPLAYGAIN_TRACK_GAIN"] = "-6.50 dB"
    assert f._object.infoArtist == "One", "the info property follows"
    f.save()
    again = File(path)
    # ID3v2.3 (what an MPEG save writes) joins artists with "/".
    assert again.tags["ARTIST"] == (["One/Two"] if name.endswith(".mp3") else ["One", "Two"])
    assert again.tags["replaygain_track_gain"] == ["-6.50 dB"]
    del again.tags["REPLAYGAIN_TRACK_GAIN"]
    again.save()
    assert "REPLAYGAIN_TRACK_GAIN" not in File(path).tags
    assert all(isinstance(key, str) and isinstance(values, list) for key, values in File(path).native_tags)


@pytest.mark.parametrize("name", ROWS)
def test_pictures_added_come_back_byte_for_byte(tmp_path, name):
    path, f = tagged_copy(tmp_path, name)
    f.pictures.clear()
    added = f.pictures.add(PNG, type=4, description="back")
    assert added.mime == "image/png"
    f.save()
    [picture] = File(path).pictures
    assert (picture.mime, picture.size) == ("image/png", len(PNG))
    assert hashlib.sha256(picture.data).digest() == hashlib.sha256(PNG).digest()
    if name.endswith(".m4a"):
        return  # MP4's covr holds no type and no description
    assert (picture.type, picture.description) == (4, "back")
    g = File(path)
    g.pictures[0].description = "renamed"
    g.save()
    [renamed] = File(path).pictures
    assert renamed.description == "renamed" and renamed.data == PNG
    h = File(path)
    h.pictures.remove(0)
    h.save()
    assert len(File(path).pictures) == 0


def test_tag_values_must_be_text(tmp_path):
    o = audioinformation2.AudioInformation2()
    o.GetAudioInformation(str(SAMPLES / "vorbis-mono.ogg"))
    with pytest.raises(TypeError):
        o.tags["TITLE"] = [b"bytes"]
    with pytest.raises(TypeError):
        o.tags["TITLE"] = None
    with pytest.raises(ValueError):
        o.pictures.add(b"")


@pytest.mark.parametrize("change", ["AddPicture", "another view", "a read of another file"])
def test_a_held_pictures_view_refuses_to_write_back_pictures_the_object_no_longer_has(tmp_path, change):
    path = copy_to(tmp_path, SAMPLES / "flac-stereo.flac")
    o = audioinformation2.AudioInformation2()
    o.GetAudioInformation(path)
    held = o.pictures
    if change == "AddPicture":
        o.AddPicture(PNG, 3, "image/png", "")
    elif change == "another view":
        o.pictures.add(PNG, type=4)
    else:
        o.GetAudioInformation(copy_to(tmp_path, SAMPLES / "mpeg1-layer3-cbr128.mp3"))
        o.pictures.add(PNG)
    now = o._pictures()
    with pytest.raises(RuntimeError, match="take o.pictures again"):
        held.add(PNG, type=5)
    assert o._pictures() == now
    fresh = o.pictures
    fresh.add(PNG, type=5)
    assert [p["type"] for p in o._pictures()] == [p["type"] for p in now] + [5]
