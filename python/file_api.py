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


# The tag names over the object's descriptive properties, kept in this one
# table: the full tag model replaces it. Numbers read as text ("2001").
TAG_FIELDS = {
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
    "URL": "infoURL",
    "ORIGINALARTIST": "infoOriginalArtist",
}
_NUMBER_FIELDS = {"infoYear", "infoTrack"}


class Tags(_abc.MutableMapping):
    """The file's tags as a mapping of names (TITLE, ARTIST, ALBUM, DATE, TRACKNUMBER, GENRE, COMMENT,
    COMPOSER, COPYRIGHT, ENCODEDBY, URL, ORIGINALARTIST; any case) to text. A tag the file does not
    have is absent; deleting one empties it. Changes reach the file with File.save()."""

    def __init__(self, obj):
        self._object = obj

    @staticmethod
    def _field(key):
        if not isinstance(key, str) or key.upper() not in TAG_FIELDS:
            raise KeyError(key)
        return TAG_FIELDS[key.upper()]

    def __getitem__(self, key):
        field = self._field(key)
        value = getattr(self._object, field)
        if field == "infoGenreS":
            value = _genre_text(self._object, value)
        if field in _NUMBER_FIELDS:
            if value == 0:
                raise KeyError(key)
            return str(value)
        if not value:
            raise KeyError(key)
        return value

    def __setitem__(self, key, value):
        field = self._field(key)
        if field in _NUMBER_FIELDS:
            text = str(value).strip()
            # "3/12" as players write a track number: the number before the slash.
            number = text.split("/", 1)[0]
            if not number.isdigit():
                raise ValueError("%s takes a whole number, not %r" % (key.upper(), value))
            setattr(self._object, field, int(number))
            return
        if not isinstance(value, str):
            raise TypeError("%s takes str, not %s" % (key.upper(), type(value).__name__))
        setattr(self._object, field, value)
        if field == "infoGenreS":
            self._object.infoGenre = _genre_number(self._object, value)

    def __delitem__(self, key):
        field = self._field(key)
        self[key]  # KeyError for a tag the file does not have
        if field in _NUMBER_FIELDS:
            setattr(self._object, field, 0)
        else:
            setattr(self._object, field, "")
            if field == "infoGenreS":
                self._object.infoGenre = 12

    def __iter__(self):
        return iter([name for name in TAG_FIELDS if name in self])

    def __contains__(self, key):
        try:
            self[key]
        except KeyError:
            return False
        return True

    def __len__(self):
        return sum(1 for _ in self)

    def __repr__(self):
        return "Tags(%r)" % dict(self)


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
    tags its descriptive text (Tags), cues its cue points (a tuple of Cue). MPEG files are read by
    the tags they have (ID3v2 where there is one, else ID3v1), and a save updates the tags the file
    has. A File is a context manager: with File(path) as f: ..."""

    def __init__(self, filename):
        self._filename = _os.fspath(filename)
        self._object = AudioInformation2()
        self._object.mp3TagInfoVersion = "auto"
        self._object.DiagnosticsEnabled = True
        try:
            self._object.GetAudioInformation(self._filename)
        except AudioInformationOSError as error:
            raise _os_error(error, self._filename) from None
        reason = _not_audio_reason(self._object, self._filename)
        if reason is not None:
            raise NotAudioError(reason, self._filename)
        self._object.DiagnosticsEnabled = False
        self._tags = Tags(self._object)

    @property
    def filename(self):
        """The file's name as given (str or bytes)."""
        return self._filename

    @property
    def tags(self):
        """The file's tags (Tags): a mapping of TITLE, ARTIST, ... to text."""
        return self._tags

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
        """The file's pictures: none yet (the tag model fills this)."""
        return ()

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
        """Removes every tag's text from the file (a save of empty tags)."""
        for name in list(self.tags):
            del self.tags[name]
        self.save()

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        return False

    def __repr__(self):
        return "File(%r, type=%d, info=%r)" % (self.filename, self.type, self.info)
