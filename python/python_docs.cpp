/*
 * Turns the interface table into Python documentation: signature lines, docstrings and the text of
 * a type stub. Small helpers map a parameter's or result's ValueType to a Python type and append
 * the notes that concern Python alone; two constant tables, looked up by member name, fill in what
 * a ValueType cannot say. PythonStub joins it all: fixed header text, one constant per format row,
 * hand-written classes, then a walk over the table's members that calls the same docstring
 * functions as the header offers. It keeps no state between calls, and the order of its pieces is
 * the order of the stub.
 */
#include "python_docs.h"

#include <vector>

#include "core/format_registry.h"
#include "server/member_docs.h"

namespace audioinfo::server {
namespace {

// Gives a default as Python source, for a signature line and for the stub alike. Text goes between
// single quotes; other types are written from defaultNumber, so a Bool default of 0 reads 0 and
// not False, which fits the Union[bool, int] of its argument type.
std::string PythonDefault(const Parameter& p) {
  if (p.type == ValueType::Bstr) return "'" + std::string(p.defaultText) + "'";
  return std::to_string(p.defaultNumber);
}

// The exact spelling decides: a path parameter under another name would get its type from its
// ValueType instead of _Path.
bool IsFileName(const Parameter& p) { return p.name == "fileName"; }

// Cue texts are the only texts that may be None.
bool MayBeNone(const Member& m) { return m.dispid >= 76 && m.dispid <= 78; }

// What the VARIANTs of IAudioInformation3 are in Python (the binding converts
// them so), by member and parameter.
struct PythonValue {
  std::string_view member;
  std::string_view parameter;
  // Copied into the stub as it stands, so it has to be a valid typing expression built from names
  // that the stub's import lines bring in.
  std::string_view type;
};
// The parameter is part of the key next to the member, and both are compared exactly. GetTag and
// SetTag each have a parameter called values, yet one gives List[str] and the other takes a wider
// Union. A renamed member or parameter no longer matches its row and falls back to Any.
constexpr PythonValue kPythonValues[] = {
    {"TagNames", "pVal", "List[str]"},
    {"GetTag", "values", "List[str]"},
    {"SetTag", "values", "Union[str, int, Iterable[Union[str, int]], None]"},
    {"GetPicture", "picture", "Tuple[int, str, str, bytes]"},
    {"AddPicture", "data", "Union[bytes, bytearray, memoryview, Iterable[int]]"},
};

// What a member's docstring says of its values in Python, after the
// description the automation hosts read.
struct PythonNote {
  std::string_view member;
  // Joined to the end of the docstring after one space, so it has to be whole sentences that can
  // follow a full stop.
  std::string_view text;
};
// One row per member: the lookup stops at the first row with the name, so a second row for the
// same member would not be seen. Double quotes may be used in the text, since StubDoc escapes them
// for the stub.
constexpr PythonNote kPythonNotes[] = {
    {"TagNames", "In Python a list of str."},
    {"GetTag", "In Python a list of str."},
    {"SetTag", "In Python values is a str, a list of str (numbers become their decimal text), or None, which "
               "removes the name as an empty list does."},
    {"RemoveTag", "In Python True or False."},
    {"GetPicture", "In Python a tuple (type, mime, description, data), data as bytes."},
    {"AddPicture", "In Python data is bytes, a bytearray, a memoryview or a list of numbers 0 to 255."},
    {"SaveAudioInformation",
     "In Python: AudioInformationOSError (also an OSError, with errno and filename) when the system refused, "
     "AudioInformationError when the file's content or type rules the save out; a failed save leaves the file as "
     "it was. A save that is done but could not be synced after its commit point warns with "
     "AudioInformationNotSyncedWarning (\"saved, but not synced: ...\")."},
};

// Finds the Python type of a Variant for ArgumentType and ResultType by a linear search.
std::string_view PythonValueType(const Member& m, const Parameter& p) {
  for (const PythonValue& v : kPythonValues) {
    if (v.member == m.name && v.parameter == p.name) return v.type;
  }
  // A Variant without a row still gives a valid stub, but type checkers then accept anything
  // there.
  return "Any";
}

std::string ArgumentType(const Member& m, const Parameter& p) {
  // Has to come before the switch: a file name of type Bstr would otherwise be given
  // Optional[str], and a checker would refuse the bytes and os.PathLike values that _Path admits.
  if (IsFileName(p)) return "_Path";
  switch (p.type) {
    case ValueType::Bstr: return "Optional[str]";
    case ValueType::Bool: return "Union[bool, int]";
    case ValueType::I2:
    case ValueType::I4: return "int";
    case ValueType::Variant: return std::string(PythonValueType(m, p));
  }
  // Reached for a ValueType without a case above; a new one needs a case here and in ResultType to
  // get a closer type.
  return "Any";
}

// Differs from ArgumentType for text and booleans: an argument may be None for each Bstr, while a
// result is Optional just for the members MayBeNone names. A null result stands for a member that
// returns nothing.
std::string ResultType(const Member& m, const Parameter* result) {
  if (!result) return "None";
  switch (result->type) {
    case ValueType::Bstr: return MayBeNone(m) ? "Optional[str]" : "str";
    // A method's yes or no is a bool; a boolean property reads True, False,
    // or the exact number it was set to.
    case ValueType::Bool: return m.kind == MemberKind::Method ? "bool" : "Union[bool, int]";
    case ValueType::I2:
    case ValueType::I4: return "int";
    case ValueType::Variant: return std::string(PythonValueType(m, *result));
  }
  return "Any";
}

// Takes the finished docstring and returns it unchanged when the member has no row, so callers can
// pass each docstring through without a test of their own.
std::string WithPythonNote(const Member& m, std::string doc) {
  for (const PythonNote& note : kPythonNotes) {
    if (note.member == m.name) return doc + " " + std::string(note.text);
  }
  return doc;
}

// Joins the help string and the longer description as "lead: description". With an empty
// description the colon is left out too, so the text doesn't end in a dangling ": ".
std::string Described(const Member& m, std::string_view lead) {
  std::string_view description = MemberDescription(m.dispid);
  return std::string(lead) + (description.empty() ? "" : ": ") + std::string(description);
}

// Every member of the interfaces, IAudioInformation2's first, in slot order.
std::vector<Member> AllMembers() {
  // The members are copied into one flat list so that a getter's neighbour can be reached by
  // index. Nothing may be sorted or filtered here: PutterOf depends on the order of the table.
  std::vector<Member> all;
  for (const AutomationInterface& face : Interfaces()) all.insert(all.end(), face.members.begin(), face.members.end());
  return all;
}

// A docstring as a stub writes it, indented under its definition.
std::string StubDoc(std::string_view text, std::string_view indent) {
  // A bare double quote could close the triple-quoted string early, so each one becomes \" in the
  // stub: the text reads "auto" turns into reads \"auto\". The indent goes before the opening
  // quotes alone; later lines of a longer text start at the margin, which Python allows inside a
  // triple-quoted string.
  std::string escaped;
  for (char c : text) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
  return std::string(indent) + "\"\"\"" + escaped + "\"\"\"\n";
}

// "FileTypeWav: int" and its docstring, "Type of WAV files (1)."
std::string TypeConstantStub(std::string_view typeName, std::string_view what, int value) {
  // The empty indent puts the docstring at module level, directly below the annotation it
  // describes.
  return std::string(typeName) + ": int\n" +
         StubDoc(std::string(what) + " (" + std::to_string(value) + ").", "");
}

// Relies on the table listing a property's Put directly after its Get; the kind is tested, not the
// name. For the last member, getter + 1 equals the size, so the test ends before the index is used
// and the property counts as read-only.
const Member* PutterOf(std::span<const Member> members, std::size_t getter) {
  return getter + 1 < members.size() && members[getter + 1].kind == MemberKind::Put ? &members[getter + 1] : nullptr;
}

}  // namespace

std::string PythonSignature(const Member& method) {
  // Lists what a Python caller passes. For parameters Position, Length and an optional Language
  // with default 0, the text grows to "(Position, Length, Language=0)".
  std::string out = std::string(method.name) + "(";
  bool first = true;
  for (const Parameter& p : method.parameters) {
    // Out parameters are skipped before first is touched, so one in front leaves no stray comma.
    // The stub's loop skips them in the same way, which keeps both signatures alike.
    if (p.direction == Direction::Out) continue;
    out += (first ? "" : ", ") + std::string(p.name);
    first = false;
    if (p.optional) out += "=" + PythonDefault(p);
  }
  return out + ")";
}

std::string MethodDocstring(const Member& method) {
  // The signature stands alone on the first line with a blank line after it, and the prose
  // follows.
  std::string doc = PythonSignature(method) + "\n\n" + Described(method, HelpString(method));
  // The description may or may not end in a full stop; one is added where it is missing, so that
  // the sentences appended next are set apart. back() is valid because the signature always puts
  // at least its brackets into doc.
  if (doc.back() != '.') doc += ".";
  // Comes before the Python note, which may go on to say what the returned value is in Python.
  if (const Parameter* r = method.Result()) doc += " Returns " + std::string(r->name) + ".";
  return WithPythonNote(method, std::move(doc));
}

std::string PropertyDocstring(const Member& getter, const Member* putter) {
  // The putter's presence is all that counts here; a null one puts " (read-only)" into the lead,
  // ahead of the colon that Described adds.
  return WithPythonNote(getter, Described(getter, HelpString(getter) + (putter ? "" : " (read-only)")));
}

std::string ModuleDocstring() {
  // FileTypeNone is written out by hand with its number, ahead of the types that come from the
  // format rows.
  std::string out =
      "Reads and writes the properties, tags and cue points of audio files: audioinformation2.File(path), "
      "the automation-style object AudioInformation2 (interfaces IAudioInformation2 and IAudioInformation3), scan() "
      "and scan_into().\n\n"
      "The file types (File.type, AudioInformation2.Type):\n"
      "  FileTypeNone (0): no file read, or not audio of its type";
  for (const FormatRow* row : FormatRows()) {
    out += "\n  " + std::string(row->typeName) + " (" + std::to_string(row->type) + "): " + std::string(row->name);
  }
  return out;
}

std::string PythonStub(std::string_view version) {
  // The typing names imported here have to cover those used further down, including the types in
  // kPythonValues. The version is placed in a Python comment, so it must not contain a line break.
  std::string out = "# Type stubs of audioinformation2 " + std::string(version) +
                    ", made from the interface table.\n"
                    "import os\n"
                    "import types\n"
                    "from typing import (Any, Dict, Iterable, Iterator, List, Literal, Mapping, MutableMapping, NamedTuple, Optional,\n"
                    "                    Tuple, Union)\n\n"
                    "_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]\n\n"
                    "__version__: str\n"
                    "\"\"\"The project's version, as audioinfo --version prints it.\"\"\"\n"
                    "PROGID: str\n"
                    "\"\"\"The automation server's ProgID.\"\"\"\n"
                    "VERSIONED_PROGID: str\n"
                    "\"\"\"The automation server's ProgID with its version.\"\"\"\n"
                    "distributed: types.ModuleType\n"
                    "\"\"\"audioinformation2.distributed: scans on the machines of a Dask cluster.\"\"\"\n";
  // Uses the FileTypeNone constant itself, then adds one annotation for each format row in row
  // order.
  out += TypeConstantStub("FileTypeNone", "Type when no file was read or it is not audio of its type", FileTypeNone);
  for (const FormatRow* row : FormatRows()) {
    out += TypeConstantStub(row->typeName, "Type of " + std::string(row->name) + " files", row->type);
  }
  // Fixed text that has to be kept in step by hand with the functions AddScan registers. The
  // defaults differ on purpose of the signatures: tag_version is None for scan and 'auto' for
  // scan_into. A docstring serves as the body, so those definitions need no "...".
  out += "\nclass ScanIterator:\n"
         "    \"\"\"The results of scan(), one dict per file, in path order.\"\"\"\n"
         "    def __iter__(self) -> \"ScanIterator\": ...\n"
         "    def __next__(self) -> Dict[str, Any]: ...\n"
         "    def close(self) -> None: ...\n"
         "    @property\n    def problems(self) -> List[Dict[str, Any]]: ...\n\n"
         "def scan(paths: Union[_Path, Iterable[_Path]], *, jobs: Optional[int] = None,\n"
         "         tag_version: Optional[Literal[1, 2, 'auto']] = None, fast: bool = False, diagnostics: bool = False) -> ScanIterator:\n"
         "    \"\"\"Reads every audio file under the folders and files on worker threads; one dict per file, as\n"
         "    audioinfo --json has it.\"\"\"\n\n"
         "def known_extensions() -> List[str]:\n"
         "    \"\"\"The file name extensions (with their dot, in lower case) whose files a scan reads.\"\"\"\n\n"
         "def scan_into(db: Union[str, _Path], paths: Union[_Path, Iterable[_Path]], *, jobs: Optional[int] = None,\n"
         "              tag_version: Optional[Literal[1, 2, 'auto']] = 'auto', fast: bool = False) -> Dict[str, int]:\n"
         "    \"\"\"Brings a catalog (an SQLite file or a postgresql:// connection string) up to date with the files\n"
         "    under paths, as audioinfo scan --db does; returns the scan's counts and status.\"\"\"\n";
  // Also fixed text, which a change to the bound classes has to be carried into. A property
  // without a setter here, such as Picture.width, is read-only to a type checker.
  // AudioInformationOSError has two bases, so either except clause catches it. AudioInformation2
  // has to stay last, because the loop below writes the rest of its body.
  out += "\nclass AudioInformationError(Exception):\n"
         "    hresult: int\n"
         "    description: str\n"
         "    source: Optional[str]\n\n"
         "class AudioInformationOSError(AudioInformationError, OSError):\n"
         "    \"\"\"A call the system refused: errno, strerror and filename as OSError has them.\"\"\"\n\n"
         "class AudioInformationNotSyncedWarning(UserWarning):\n"
         "    \"\"\"A save that is done but whose sync after the commit point failed.\"\"\"\n\n"
         "class NotAudioError(ValueError):\n"
         "    \"\"\"File(path) of content that is not audio of the type its name selects.\"\"\"\n"
         "    filename: Optional[_Path]\n\n"
         "class Info(NamedTuple):\n"
         "    frequency: int\n    channels: int\n    bits: int\n    length: float\n    bitrate: int\n\n"
         "class Cue(NamedTuple):\n"
         "    position: int\n    length: int\n    label: Optional[str]\n    note: Optional[str]\n"
         "    text: Optional[str]\n    language: int\n    country: int\n    dialect: int\n    code_page: int\n\n"
         "class Tags(MutableMapping[str, List[str]]):\n"
         "    \"\"\"The tag: unified names (TITLE, ARTIST, ALBUMARTIST, ...) to lists of str.\"\"\"\n"
         "    def __getitem__(self, key: str) -> List[str]: ...\n"
         "    def __setitem__(self, key: str, value: Union[str, int, Iterable[str]]) -> None: ...\n"
         "    def __delitem__(self, key: str) -> None: ...\n"
         "    def __iter__(self) -> Iterator[str]: ...\n"
         "    def __len__(self) -> int: ...\n\n"
         "class Picture:\n"
         "    \"\"\"A picture: type (3 front cover ...), mime, description, width, height, depth, size, data.\"\"\"\n"
         "    def __init__(self, type: int = 3, mime: Optional[str] = None, description: str = \"\", "
         "data: Optional[bytes] = None) -> None: ...\n"
         "    @property\n    def type(self) -> int: ...\n"
         "    @type.setter\n    def type(self, value: int) -> None: ...\n"
         "    @property\n    def mime(self) -> str: ...\n"
         "    @mime.setter\n    def mime(self, value: str) -> None: ...\n"
         "    @property\n    def description(self) -> str: ...\n"
         "    @description.setter\n    def description(self, value: str) -> None: ...\n"
         "    @property\n    def width(self) -> int: ...\n"
         "    @property\n    def height(self) -> int: ...\n"
         "    @property\n    def depth(self) -> int: ...\n"
         "    @property\n    def size(self) -> int: ...\n"
         "    @property\n    def data(self) -> bytes: ...\n"
         "    @data.setter\n    def data(self, value: bytes) -> None: ...\n\n"
         "class Pictures:\n"
         "    \"\"\"The tag's pictures in order.\"\"\"\n"
         "    def __getitem__(self, index: int) -> Picture: ...\n"
         "    def __len__(self) -> int: ...\n"
         "    def __iter__(self) -> Iterator[Picture]: ...\n"
         "    def add(self, data: bytes, type: int = 3, mime: Optional[str] = None, description: str = \"\") -> Picture: ...\n"
         "    def remove(self, picture: Union[Picture, int]) -> None: ...\n"
         "    def clear(self) -> None: ...\n\n"
         "class File:\n"
         "    \"\"\"An audio file, read by File(path); raises OSError (FileNotFoundError, PermissionError, ...) and\n"
         "    NotAudioError.\"\"\"\n"
         "    def __init__(self, filename: _Path) -> None: ...\n"
         "    @property\n    def filename(self) -> _Path: ...\n"
         "    @property\n    def tags(self) -> Tags: ...\n"
         "    @tags.setter\n    def tags(self, value: Mapping[str, Union[str, Iterable[str]]]) -> None: ...\n"
         "    @property\n    def native_tags(self) -> List[Tuple[str, List[str]]]: ...\n"
         "    @property\n    def type(self) -> int: ...\n"
         "    @property\n    def info(self) -> Info: ...\n"
         "    @property\n    def cues(self) -> Tuple[Cue, ...]: ...\n"
         "    @property\n    def pictures(self) -> Pictures: ...\n"
         "    def save(self) -> None: ...\n"
         "    def delete_tags(self) -> None: ...\n"
         "    def __enter__(self) -> \"File\": ...\n"
         "    def __exit__(self, *exc_info: Any) -> bool: ...\n\n"
         "class AudioInformation2:\n"
         "    \"\"\"AudioInformation2 Class: the object of the interfaces IAudioInformation2 and IAudioInformation3.\"\"\"\n"
         "    def __init__(self) -> None: ...\n";
  // Must outlive the loop: the span, m and the putter pointers all refer to elements of this
  // vector.
  const std::vector<Member> all = AllMembers();
  const std::span<const Member> members = all;
  // Methods and getters each write their own entry. A Put matches neither branch, as its setter
  // was already written together with the getter before it.
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    if (m.kind == MemberKind::Method) {
      // self is always there, so each further parameter can start with a comma and no first flag
      // is needed.
      std::string parameters = "self";
      for (const Parameter& p : m.parameters) {
        if (p.direction == Direction::Out) continue;
        parameters += ", " + std::string(p.name) + ": " + ArgumentType(m, p);
        if (p.optional) parameters += " = " + PythonDefault(p);
      }
      // The line ends in a colon because the docstring written next is the whole body of the stub
      // method.
      out += "    def " + std::string(m.name) + "(" + parameters + ") -> " + ResultType(m, m.Result()) + ":\n";
      out += StubDoc(MethodDocstring(m), "        ");
    } else if (m.kind == MemberKind::Get) {
      // Looked up once and used twice: it decides the "(read-only)" in the docstring and whether a
      // setter follows.
      const Member* putter = PutterOf(members, i);
      const std::string name(m.name);
      // The binding's mp3TagInfoVersion also takes and gives "auto".
      const std::string orAuto = name == "mp3TagInfoVersion" ? "Union[int, Literal['auto']]" : "";
      // An empty orAuto means the type comes from the table; otherwise the same Union is used for
      // the getter and the setter, so a value that was read can be assigned back.
      out += "    @property\n    def " + name + "(self) -> " + (orAuto.empty() ? ResultType(m, m.Result()) : orAuto) +
             ":\n";
      out += StubDoc(PropertyDocstring(m, putter) + (orAuto.empty() ? "" : std::string(kTagVersionAutoDoc)), "        ");
      if (putter) {
        // The setter must come directly after its getter, since the decorator refers to the
        // property by name. The assigned value's type is that of the Put's first parameter, so a
        // Put has to have one.
        out += "    @" + name + ".setter\n    def " + name + "(self, value: " +
               (orAuto.empty() ? ArgumentType(*putter, putter->parameters[0]) : orAuto) + ") -> None: ...\n";
      }
    }
  }
  // Still inside class AudioInformation2, hence the four spaces of indent. These members are
  // written by hand instead of coming from the table, so a change to them in the binding has to be
  // repeated here.
  out += "    @property\n    def cues(self) -> List[Dict[str, Any]]:\n" +
         StubDoc("Every cue point as a dict keyed by the cue properties' names (cuePosition ... cueCodePage), in order.",
                 "        ") +
         "    @property\n    def DiagnosticsEnabled(self) -> bool: ...\n"
         "    @DiagnosticsEnabled.setter\n    def DiagnosticsEnabled(self, value: bool) -> None: ...\n"
         "    def Findings(self) -> List[Dict[str, Any]]: ...\n"
         "    @property\n    def BitrateBitsPerSecond(self) -> int: ...\n"
         "    @property\n    def DurationSeconds(self) -> float: ...\n"
         "    @property\n    def SyncOnSave(self) -> bool: ...\n"
         "    @SyncOnSave.setter\n    def SyncOnSave(self, value: bool) -> None: ...\n"
         "    @property\n    def NativeTagKind(self) -> str: ...\n"
         "    @property\n    def tags(self) -> Tags: ...\n"
         "    @tags.setter\n    def tags(self, value: Mapping[str, Union[str, Iterable[str]]]) -> None: ...\n"
         "    @property\n    def native_tags(self) -> List[Tuple[str, List[str]]]: ...\n"
         "    @native_tags.setter\n    def native_tags(self, value: Iterable[Tuple[str, Iterable[str]]]) -> None: ...\n"
         "    @property\n    def pictures(self) -> Pictures: ...\n";
  return out;
}

}  // namespace audioinfo::server
