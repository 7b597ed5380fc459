# audioinformation2.File: one audio file the Python way. Runs inside the
# extension module at import (the names of the module are in scope): a
# property object over AudioInformation2, with Python's own exceptions.
import collections as _collections
import collections.abc as _abc
import os as _os
import re as _re


class NotAudioError(ValueError):
    """The file's content is not audio of the type its name selects (or the name selects no type).

    filename is the file's name; str(error) says why."""

    filename = None

    def __init__(self, message, filename=None):
        super().__init__(message)
        self.filename = filename


class Info(_collections.namedtuple("Info", "frequency channels bits length bitrate")):
    """The stream's technical properties in one unit for every type: frequency in Hz, channels,
    bits per sample of the decoded form, length in seconds (a float), bitrate in bit/s."""

    __slots__ = ()


class Cue(_collections.namedtuple("Cue", "position length label note text language country dialect code_page")):
    """A cue point: position and length in sample frames, its label, note and text (str or None)
    and the text's language, country, dialect and code page."""

    __slots__ = ()


# The info properties a format gives when its reader fills no tag map
# (NativeTagKind "none"): the unified names of the tag table that they are
# views on. Numbers read as text ("2001").
_INFO_TAGS = {
    "TITLE": "infoTitle",
    "ARTIST": "infoArtist",
    "ALBUM": "infoAlbum",
    "DATE": "infoYear",
    "TRACKNUMBER": "infoTrack",
    "GENRE": "infoGenreS",
    "COMMENT": "infoComments",
    "COMPOSER": "infoComposer",
    "COPYRIGHT": "infoCopyright",
    "ENCODEDBY": "infoEncodedBy",
    "WEBSITE": "infoURL",
    "ORIGINALARTIST": "infoOriginalArtist",
}
_NUMBER_FIELDS = {"infoYear", "infoTrack"}


def _values_of(key, value):
    """A tag's new values: a str is one value, any other iterable of str several."""
    if isinstance(value, str):
        return [value]
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return [str(value)]
    try:
        values = list(value)
    except TypeError:
        raise TypeError("%s takes str or a list of str, not %s" % (key, type(value).__name__)) from None
    for item in values:
        if not isinstance(item, str):
            raise TypeError("%s takes str values, not %s" % (key, type(item).__name__))
    return values


class Tags(_abc.MutableMapping):
    """The tag as a mapping of unified names (TITLE, ARTIST, ARTISTS, ALBUMARTIST, DATE, TRACKNUMBER,
    DISCNUMBER, REPLAYGAIN_TRACK_GAIN, MUSICBRAINZ_TRACKID, ... and the format's free-form keys; any
    case) to lists of str, in the file's order. Assigning a str or a list of str replaces a name's
    values, deleting removes it; the object changes at once (its info properties follow) and a save
    writes it. A name the file's tag has no place for raises KeyError. A format whose reader gives
    no tag map shows its info properties under their names."""

    def __init__(self, obj):
        self._object = obj

    def _modelled(self):
        return self._object.NativeTagKind != "none"

    def _pairs(self):
        if self._modelled():
            return self._object._tags()
        return [(name, [value]) for name, value in ((n, self._info(n)) for n in _INFO_TAGS) if value]

    def _info(self, name):
        field = _INFO_TAGS[name]
        value = getattr(self._object, field)
        if field == "infoGenreS":
            value = _genre_text(self._object, value)
        if field in _NUMBER_FIELDS:
            return str(value) if value else ""
        return value or ""

    def __getitem__(self, key):
        if not isinstance(key, str):
            raise KeyError(key)
        for name, values in self._pairs():
            if name.upper() == key.upper():
                if name.upper() == "GENRE" and self._object.NativeTagKind == "ID3v2":
                    # ID3v2's "(17)" is the genre table's number: its name.
                    return [_genre_text(self._object, value) for value in values]
                return list(values)
        raise KeyError(key)

    def _set(self, key, values):
        if not isinstance(key, str) or not key:
            raise KeyError(key)
        if not self._modelled():
            return self._set_info(key, values)
        pairs = [(name, vals) for name, vals in self._object._tags() if name.upper() != key.upper()]
        if values:
            old = [name.upper() for name, _ in self._object._tags()]
            place = old.index(key.upper()) if key.upper() in old else len(pairs)
            pairs.insert(place, (key, values))
        refused = self._object._set_tags(pairs)
        if refused:
            raise KeyError("%s: the file's %s tag has no place for it" % (key, self._object.NativeTagKind))

    def _set_info(self, key, values):
        if key.upper() not in _INFO_TAGS:
            raise KeyError(key)
        field = _INFO_TAGS[key.upper()]
        value = values[0] if values else ""
        if field in _NUMBER_FIELDS:
            # "3/12" as players write a track number: the number before the slash.
            number = value.strip().split("/", 1)[0] or "0"
            if not number.isdigit():
                raise ValueError("%s takes a whole number, not %r" % (key.upper(), value))
            setattr(self._object, field, int(number))
            return
        setattr(self._object, field, value)
        if field == "infoGenreS":
            self._object.infoGenre = _genre_number(self._object, value) if value else 12

    def __setitem__(self, key, value):
        self._set(key, _values_of(key, value))

    def __delitem__(self, key):
        self[key]  # KeyError for a name the tag does not have
        self._set(key, [])

    def __iter__(self):
        return iter([name for name, _ in self._pairs()])

    def __len__(self):
        return len(self._pairs())

    def __repr__(self):
        return "Tags(%r)" % dict(self)


class Picture:
    """A picture of the tag: type (3 front cover, 4 back cover, ... as ID3v2 and FLAC number them),
    mime, description, width/height/depth (0 where the format stores none), size and data (bytes,
    loaded from the file when first asked for). Setting type, mime, description or data changes the
    object's pictures at once; a save writes them."""

    def __init__(self, type=3, mime=None, description="", data=None, *, _owner=None, _fields=None):
        self._owner = _owner
        fields = _fields or {}
        self._type = int(fields.get("type", type))
        self._mime = fields.get("mime", mime)
        self._description = fields.get("description", description)
        self._shape = (fields.get("width", 0), fields.get("height", 0), fields.get("depth", 0))
        self._file_index = fields.get("fileIndex", -1)
        self._size = fields.get("size", 0)
        self._data = None if data is None else bytes(data)
        self._new_data = data is not None
        if self._mime is None and self._data is not None:
            self._mime = _image_mime(self._data)

    def _changed(self):
        if self._owner is not None:
            self._owner._push()

    @property
    def type(self):
        """The picture type: 0..20 as ID3v2 and FLAC number them (3 front cover, 4 back cover, ...)."""
        return self._type

    @type.setter
    def type(self, value):
        if not isinstance(value, int) or not 0 <= value <= 20:
            raise ValueError("a picture type is 0..20")
        self._type = value
        self._changed()

    @property
    def mime(self):
        """The MIME type ("image/jpeg"); "" when unknown."""
        return self._mime or ""

    @mime.setter
    def mime(self, value):
        self._mime = str(value)
        self._changed()

    @property
    def description(self):
        """The description (str)."""
        return self._description

    @description.setter
    def description(self, value):
        self._description = str(value)
        self._changed()

    @property
    def width(self):
        """The width in pixels as the format stores it; 0 where it stores none."""
        return self._shape[0]

    @property
    def height(self):
        """The height in pixels as the format stores it; 0 where it stores none."""
        return self._shape[1]

    @property
    def depth(self):
        """The colour depth in bits as the format stores it; 0 where it stores none."""
        return self._shape[2]

    @property
    def size(self):
        """The image's size in bytes."""
        return len(self._data) if self._data is not None else self._size

    @property
    def data(self):
        """The image (bytes), read from the file the first time it is asked for."""
        if self._data is None and self._owner is not None:
            self._data = self._owner._load(self)
        return self._data

    @data.setter
    def data(self, value):
        self._data = bytes(value)
        self._new_data = True
        self._changed()

    def _as_dict(self):
        keep = self._file_index >= 0 and not self._new_data
        return {"type": self._type, "mime": self.mime, "description": self._description,
                "fileIndex": self._file_index if keep else -1,
                "data": None if keep else self.data}

    def __repr__(self):
        return "Picture(type=%d, mime=%r, description=%r, size=%d)" % (self.type, self.mime, self.description,
                                                                        self.size)


def _image_mime(data):
    """The MIME type of an image by its first bytes; "" for none the module knows."""
    for magic, mime in ((b"\xff\xd8\xff", "image/jpeg"), (b"\x89PNG\r\n\x1a\n", "image/png"),
                        (b"GIF87a", "image/gif"), (b"GIF89a", "image/gif"), (b"BM", "image/bmp")):
        if data.startswith(magic):
            return mime
    if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        return "image/webp"
    return ""


class Pictures:
    """The tag's pictures in order, each a Picture. add(data, type=3, mime=None, description="")
    appends one (the MIME type told from the image when not given), remove(picture or index) and
    clear() take them away; a save writes them. A picture the file had keeps its image's bytes
    unless its data is set."""

    def __init__(self, obj):
        self._object = obj
        self._seen = obj._pictures()
        self._items = [Picture(_owner=self, _fields=d) for d in self._seen]

    def _check_current(self):
        # A view held across a read, AddPicture or another view's change would
        # write back (or load) pictures the object no longer has.
        if self._object._pictures() != self._seen:
            raise RuntimeError("the pictures changed since this view of them was taken: take o.pictures again")

    def _load(self, picture):
        self._check_current()
        return self._object._picture_data(self._items.index(picture))

    def _push(self):
        self._check_current()
        self._object._set_pictures([p._as_dict() for p in self._items])
        self._seen = self._object._pictures()
        for index, fields in enumerate(self._seen):
            self._items[index]._file_index = fields["fileIndex"]

    def __getitem__(self, index):
        return self._items[index]

    def __len__(self):
        return len(self._items)

    def __iter__(self):
        return iter(list(self._items))

    def add(self, data, type=3, mime=None, description=""):
        """Appends a picture of the image's bytes and returns it (the MIME type told from them when
        not given)."""
        picture = Picture(type, mime, description, data, _owner=self)
        if not picture.data:
            raise ValueError("a picture needs its image's bytes")
        self._items.append(picture)
        self._push()
        return picture

    def remove(self, picture):
        """Takes a picture away, by the Picture or its place."""
        index = picture if isinstance(picture, int) else self._items.index(picture)
        del self._items[index]
        self._push()

    def clear(self):
        """Takes every picture away."""
        self._items.clear()
        self._push()

    def __repr__(self):
        return "Pictures(%r)" % self._items


def _set_tags(obj, mapping):
    """o.tags = {...}: the whole tag; names left out are removed."""
    pairs = [(key, _values_of(key, value)) for key, value in dict(mapping).items()]
    refused = obj._set_tags(pairs)
    if refused:
        raise KeyError("the file's %s tag has no place for %s" % (obj.NativeTagKind, ", ".join(refused)))


AudioInformation2.tags = property(
    Tags, _set_tags, None,
    "The tag as a mutable mapping of unified names to lists of str (Tags); assigning a mapping replaces it.")
AudioInformation2.native_tags = property(
    lambda obj: [(key, list(values)) for key, values in obj._native_tags()],
    lambda obj, pairs: obj._set_native_tags([(key, _values_of(key, values)) for key, values in pairs]), None,
    "The tag's entries under the format's own keys (\"TIT2\", \"TXXX:MusicBrainz Album Id\", \"ALBUMARTIST\"), "
    "a list of (key, [values]) in file order; NativeTagKind names their kind. Assign a list to replace them.")
AudioInformation2.pictures = property(
    Pictures, None, None, "The tag's pictures (Pictures), without loading their images.")


def _genre_text(obj, text):
    """A genre as people read it: "(17)" as ID3 writes a table genre is its name, and a file with
    only a genre number (ID3v1) gives the number's name."""
    match = _re.fullmatch(r"\((\d+)\)(.*)", text, _re.S)
    if match:
        return match.group(2) or obj.GenreToString(int(match.group(1)))
    if not text and obj.infoGenre != 12:
        return obj.GenreToString(obj.infoGenre)
    return text


def _genre_number(obj, text):
    """The genre table's number of a genre name (any case), else 12 ("Other")."""
    wanted = text.strip().lower()
    for number in range(148):
        if obj.GenreToString(number).lower() == wanted:
            return number
    return 12


def _os_error(error, filename):
    """The OSError Python raises for the system's error: FileNotFoundError, PermissionError, ..."""
    return OSError(error.errno, _os.strerror(error.errno), filename)


class File:
    """An audio file: File(path) reads it and raises FileNotFoundError, PermissionError or another
    OSError (errno, filename, strerror) when the system refuses, NotAudioError when the content is
    not audio of the type the name's extension selects.

    type is the file's type (FileTypeWav, FileTypeMpeg, ...), info its technical properties (Info),
    tags its tag (Tags), pictures its pictures, cues its cue points (a tuple of Cue). MPEG files are read by
    the tags they have (ID3v2 where there is one, else ID3v1), and a save updates the tags the file
    has. A File is a context manager: with File(path) as f: ..."""

    def __init__(self, filename):
        self._filename = _os.fspath(filename)
        self._object = AudioInformation2()
        try:
            # mp3TagInfoVersion "auto", the read with diagnostics on, and why it is not audio (or None).
            reason = _read_file(self._object, self._filename)
        except AudioInformationOSError as error:
            raise _os_error(error, self._filename) from None
        if reason is not None:
            raise NotAudioError(reason, self._filename)

    @property
    def filename(self):
        """The file's name as given (str or bytes)."""
        return self._filename

    @property
    def tags(self):
        """The file's tag (Tags): a mapping of unified names (TITLE, ARTIST, ALBUMARTIST, ...) to
        lists of str."""
        return self._object.tags

    @tags.setter
    def tags(self, mapping):
        self._object.tags = mapping

    @property
    def native_tags(self):
        """The tag's entries under the format's own keys: a list of (key, [values])."""
        return self._object.native_tags

    @property
    def type(self):
        """The file's type: one of the module's FileType constants (FileTypeMpeg, ...)."""
        return self._object.Type

    @property
    def info(self):
        """frequency (Hz), channels, bits, length (seconds, float) and bitrate (bit/s)."""
        o = self._object
        return Info(o.Frequency, o.Channels, o.BitsPerSample, o.DurationSeconds, o.BitrateBitsPerSecond)

    @property
    def cues(self):
        """The cue points in position order (WAV, WMA, AIFF, MP4), a tuple of Cue."""
        return tuple(Cue(c["cuePosition"], c["cueLength"], c["cueLabel"], c["cueNote"], c["cueText"],
                         c["cueLanguage"], c["cueCountry"], c["cueDialect"], c["cueCodePage"])
                     for c in self._object.cues)

    @property
    def pictures(self):
        """The file's pictures (Pictures: each with type, mime, description, data)."""
        return self._object.pictures

    def save(self):
        """Writes the tags (and cues) into the file; the file is unchanged when it raises (OSError for
        the system's refusal, AudioInformationError when the content or type rules the save out).
        A save that is done but could not be synced after its commit point warns with
        AudioInformationNotSyncedWarning ("saved, but not synced: ...")."""
        try:
            _save(self._object, self.filename)
        except AudioInformationOSError as error:
            raise _os_error(error, self.filename) from None

    def delete_tags(self):
        """Removes every tag name and picture from the file (a save of an empty tag)."""
        if self._object.NativeTagKind != "none":
            self.tags = {}
        for name in list(self.tags):
            del self.tags[name]
        if len(self.pictures):
            self.pictures.clear()
        self.save()

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        return False

    def __repr__(self):
        return "File(%r, type=%d, info=%r)" % (self.filename, self.type, self.info)
