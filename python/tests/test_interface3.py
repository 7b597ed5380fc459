"""IAudioInformation3's members on the Python object: TagNames, GetTag, SetTag, RemoveTag,
PictureCount, GetPicture, AddPicture, RemovePicture and SaveAudioInformation, with the names,
parameters and failures the automation server has, over the same state as o.tags and o.pictures."""
import pytest

import audioinformation2
from audioinformation2 import AudioInformation2, AudioInformationError, AudioInformationOSError, File
from conftest import SAMPLES, copy_to, write_wav

INVALID_OPERATION = 0x8004030A
INVALID_PARAMETER = 0x8004030B
INDEX_OUT_OF_RANGE = 0x8004030E
FILE_ACCESS_ERROR = 0x80040309

PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082")
# Every byte value, so that nothing on the way is taken for text.
ALL_BYTES = bytes(range(256)) + bytes(range(255, -1, -1))

METHODS = ["GetTag", "SetTag", "RemoveTag", "GetPicture", "AddPicture", "RemovePicture",
           "SaveAudioInformation"]
PROPERTIES = ["TagNames", "PictureCount"]


@pytest.fixture
def flac(tmp_path):
    path = copy_to(tmp_path, SAMPLES / "flac-stereo.flac")
    o = AudioInformation2()
    o.GetAudioInformation(path)
    return path, o


def failure(call):
    with pytest.raises(AudioInformationError) as raised:
        call()
    return raised.value.hresult


def test_the_members_have_their_interface_names_and_docs():
    table = {name for name, _, face in audioinformation2._interface_members() if face == "IAudioInformation3"}
    assert table == set(METHODS + PROPERTIES)
    for name in METHODS:
        assert callable(getattr(AudioInformation2, name)), name
    for name in PROPERTIES:
        assert isinstance(getattr(AudioInformation2, name), property) and getattr(AudioInformation2, name).fset is None
    assert AudioInformation2.AddPicture.__doc__.startswith("AddPicture(data, type, mime, description='')\n\n")
    assert "In Python a tuple (type, mime, description, data)" in AudioInformation2.GetPicture.__doc__
    assert "AudioInformationNotSyncedWarning" in AudioInformation2.SaveAudioInformation.__doc__


def test_tags_set_read_and_removed(flac):
    path, o = flac
    o.SetTag("ARTISTS", ["One", "Two"])
    o.SetTag("title", "Titled through SetTag")
    o.SetTag("TRACKNUMBER", 7)
    assert o.GetTag("artists") == ["One", "Two"]
    assert o.GetTag("TITLE") == ["Titled through SetTag"] and o.infoTitle == "Titled through SetTag"
    assert o.GetTag("TRACKNUMBER") == ["7"]
    assert o.GetTag("NOSUCHNAME") == []
    names = o.TagNames
    assert isinstance(names, list) and "ARTISTS" in names and len(names) == len({n.upper() for n in names})
    assert o.RemoveTag("ARTISTS") is True
    assert o.RemoveTag("ARTISTS") is False
    o.SetTag("MOOD", ["calm"])
    o.SetTag("MOOD", None)
    assert o.GetTag("MOOD") == []
    o.SetTag(name="MOOD", values=("calm", "bright"))
    o.SaveAudioInformation(path)
    back = AudioInformation2()
    back.GetAudioInformation(path)
    assert back.GetTag("MOOD") == ["calm", "bright"]
    assert back.GetTag("ARTISTS") == []
    assert back.infoTitle == "Titled through SetTag"


def test_the_members_and_the_pythonic_views_share_the_object(flac):
    path, o = flac
    o.SetTag("ALBUMARTIST", ["Band", "Guest"])
    assert o.tags["ALBUMARTIST"] == ["Band", "Guest"]
    o.tags["LABEL"] = ["Label"]
    assert o.GetTag("LABEL") == ["Label"] and "LABEL" in o.TagNames
    o.AddPicture(PNG, 3, "image/png", "Front")
    assert [(p.type, p.mime, p.description, p.data) for p in o.pictures] == [(3, "image/png", "Front", PNG)]
    o.pictures.add(ALL_BYTES, type=4, mime="application/octet-stream", description="Back")
    assert o.PictureCount == 2
    assert o.GetPicture(1) == (4, "application/octet-stream", "Back", ALL_BYTES)
    o.RemovePicture(0)
    assert len(o.pictures) == 1 and o.pictures[0].description == "Back"
    o.SaveAudioInformation(path)
    f = File(path)
    assert f.tags["ALBUMARTIST"] == ["Band", "Guest"] and f.tags["LABEL"] == ["Label"]
    assert [(p.type, p.description, p.data) for p in f.pictures] == [(4, "Back", ALL_BYTES)]


@pytest.mark.parametrize("data", [ALL_BYTES, bytearray(ALL_BYTES), memoryview(ALL_BYTES), list(ALL_BYTES)])
def test_picture_data_comes_back_byte_for_byte(flac, data):
    path, o = flac
    o.AddPicture(data, 3, "image/png")
    assert o.GetPicture(0) == (3, "image/png", "", ALL_BYTES)
    o.AddPicture(data=data, type=5, mime="image/png", description="Copy")
    kind, mime, description, saved = o.GetPicture(index=1)
    assert (kind, mime, description, saved) == (5, "image/png", "Copy", ALL_BYTES)
    assert isinstance(saved, bytes)
    o.SaveAudioInformation(path)
    again = AudioInformation2()
    again.GetAudioInformation(path)
    assert [again.GetPicture(i) for i in range(again.PictureCount)] == [
        (3, "image/png", "", ALL_BYTES), (5, "image/png", "Copy", ALL_BYTES)]


def test_a_peer_written_picture_comes_out_byte_for_byte(tmp_path):
    flac_module = pytest.importorskip("mutagen.flac")
    path = copy_to(tmp_path, SAMPLES / "flac-stereo.flac")
    peer = flac_module.FLAC(path)
    picture = flac_module.Picture()
    picture.type, picture.mime, picture.desc, picture.data = 3, "image/png", "peer cover", PNG
    peer.clear_pictures()
    peer.add_picture(picture)
    peer.save()
    o = AudioInformation2()
    o.GetAudioInformation(path)
    assert o.PictureCount == 1
    assert o.GetPicture(0) == (3, "image/png", "peer cover", PNG)
    # Given to another file as it came out.
    other_path = copy_to(tmp_path, SAMPLES / "opus-stereo.opus")
    other = AudioInformation2()
    other.GetAudioInformation(other_path)
    other.AddPicture(o.GetPicture(0)[3], 3, "image/png", "copied")
    other.SaveAudioInformation(other_path)
    assert [p.data for p in File(other_path).pictures] == [PNG]


def test_refusals_are_the_servers(obj, flac):
    _, o = flac
    assert failure(lambda: o.SetTag("", "x")) == INVALID_PARAMETER
    assert failure(lambda: o.SetTag("TITLE", {"a": 1}.items())) == INVALID_PARAMETER
    assert failure(lambda: o.SetTag("TITLE", [b"bytes"])) == INVALID_PARAMETER
    assert failure(lambda: o.SetTag("TITLE", 1.5)) == INVALID_PARAMETER
    assert failure(lambda: obj.SetTag("MOOD", ["calm"])) == INVALID_OPERATION, "before any read no tag holds it"
    assert failure(lambda: o.GetPicture(0)) == INDEX_OUT_OF_RANGE
    assert failure(lambda: o.RemovePicture(-1)) == INDEX_OUT_OF_RANGE
    assert failure(lambda: o.AddPicture(b"", 3, "image/png")) == INVALID_PARAMETER
    assert failure(lambda: o.AddPicture([1, 256], 3, "image/png")) == INVALID_PARAMETER
    assert failure(lambda: o.AddPicture([1, 2 ** 70], 3, "image/png")) == INVALID_PARAMETER
    assert failure(lambda: o.AddPicture("not bytes", 3, "image/png")) == INVALID_PARAMETER
    assert failure(lambda: o.AddPicture(PNG, 21, "image/png")) == INVALID_PARAMETER
    assert o.PictureCount == 0, "refused pictures add nothing"
    with pytest.raises(AudioInformationError) as raised:
        o.SetTag("TITLE", object())
    assert raised.value.description == "a tag's values are a text or an array of texts"
    with pytest.raises(TypeError):
        o.GetTag()
    with pytest.raises(TypeError):
        o.GetTag("TITLE", "extra")
    with pytest.raises(TypeError):
        o.GetTag(label="TITLE")
    with pytest.raises(TypeError):
        o.GetTag("TITLE", name="TITLE")


def test_save_raises_what_a_save_refuses(tmp_path, obj):
    wav = write_wav(tmp_path / "tone.wav")
    obj.GetAudioInformation(wav)
    obj.infoTitle = "Saved"
    obj.SaveAudioInformation(wav)
    with pytest.raises(AudioInformationOSError) as raised:
        obj.SaveAudioInformation(str(tmp_path / "no such folder" / "tone.wav"))
    assert raised.value.hresult == FILE_ACCESS_ERROR
    avi = copy_to(tmp_path, SAMPLES / "pcm-audio.avi")
    obj.GetAudioInformation(avi)
    assert failure(lambda: obj.SaveAudioInformation(avi)) == INVALID_OPERATION
    obj.SetAudioInformation(avi)  # the old interface's write stays quiet


def test_scan_rows_and_repr_keep_the_old_interfaces_properties(tmp_path):
    wav = write_wav(tmp_path / "tone.wav")
    [row] = list(audioinformation2.scan([wav]))
    assert not {"TagNames", "PictureCount"} & set(row)
    o = AudioInformation2()
    o.GetAudioInformation(wav)
    assert "TagNames" not in repr(o) and "PictureCount" not in repr(o)
