/*
 * Holds the automation interfaces as constant arrays and answers lookups on them. Parameter arrays
 * are shared by members with the same signature, the member arrays refer to them through spans,
 * and kInterfaces refers to the member arrays. The spans and pointers handed out lead into this
 * static data, so callers own nothing and may keep them. Row order matters: it is the slot order
 * of the generated interfaces, and the base interface has to come before the derived one.
 */
#include "server/interface_table.h"

namespace audioinfo::server {
namespace {

// SaveAudioInformation in the second table uses this array too, so a change here alters members of
// both interfaces.
constexpr Parameter kFileName[] = {{"fileName", ValueType::Bstr, Direction::In}};
// The Out entry is the answer the caller gets back, so these members have one input and a Bool
// result.
constexpr Parameter kProbe[] = {
    {"fileName", ValueType::Bstr, Direction::In},
    {"Result", ValueType::Bool, Direction::Out},
};
// IsInfoSupported declares its file name without a direction.
constexpr Parameter kUnmarkedProbe[] = {
    {"fileName", ValueType::Bstr, Direction::Unmarked},
    {"Result", ValueType::Bool, Direction::Out},
};
constexpr Parameter kGenreToString[] = {
    {"nGenre", ValueType::I2, Direction::In},
    {"sGenre", ValueType::Bstr, Direction::Out},
};
// Nine inputs, the first three required: InputCount() is 9 and RequiredCount() is 3. The optional
// ones stand last so that a caller can leave off the tail. In the number rows, {} fills
// defaultText so that the 0 after it lands in defaultNumber.
constexpr Parameter kInsertCue[] = {
    {"Position", ValueType::I4, Direction::In},
    {"Length", ValueType::I4, Direction::In},
    {"Label", ValueType::Bstr, Direction::In},
    {"Note", ValueType::Bstr, Direction::In, true, ""},
    {"Text", ValueType::Bstr, Direction::In, true, ""},
    {"Language", ValueType::I2, Direction::In, true, {}, 0},
    {"Country", ValueType::I2, Direction::In, true, {}, 0},
    {"Dialect", ValueType::I2, Direction::In, true, {}, 0},
    {"CodePage", ValueType::I2, Direction::In, true, {}, 0},
};

// The accessor signatures, one pair for each type. A getter has no input and one Out parameter; a
// putter has exactly one input, which CallPut relies on when it is handed inputs[0].
constexpr Parameter kGetBstr[] = {{"pVal", ValueType::Bstr, Direction::Out}};
constexpr Parameter kGetBool[] = {{"pVal", ValueType::Bool, Direction::Out}};
constexpr Parameter kGetI2[] = {{"pVal", ValueType::I2, Direction::Out}};
constexpr Parameter kGetI4[] = {{"pVal", ValueType::I4, Direction::Out}};
constexpr Parameter kPutBstr[] = {{"newVal", ValueType::Bstr, Direction::In}};
constexpr Parameter kPutBool[] = {{"newVal", ValueType::Bool, Direction::In}};
constexpr Parameter kPutI2[] = {{"newVal", ValueType::I2, Direction::In}};
constexpr Parameter kPutI4[] = {{"newVal", ValueType::I4, Direction::In}};

// Moving or inserting a row shifts the slots of all rows below it and of the derived interface,
// while the identifiers stay as written and may have gaps, as between 12 and 20. A property with a
// setter takes two rows with the same identifier, told apart by kind. The identifiers are repeated
// as case labels in member_calls.cpp and as keys in member_docs.cpp, so a new row needs entries
// there as well.
constexpr Member kMembers[] = {
    {1, MemberKind::Method, "GetAudioInformation", kFileName},
    {2, MemberKind::Method, "SetAudioInformation", kFileName},
    {3, MemberKind::Method, "IsWAVFile", kProbe},
    {4, MemberKind::Method, "IsMP3File", kProbe},
    {5, MemberKind::Method, "IsMP2File", kProbe},
    {6, MemberKind::Method, "IsMPCFile", kProbe},
    {7, MemberKind::Method, "IsAVIFile", kProbe},
    {8, MemberKind::Method, "IsWMAFile", kProbe},
    {9, MemberKind::Method, "IsOggVorbisFile", kProbe},
    {10, MemberKind::Method, "IsAudioFile", kProbe},
    {11, MemberKind::Method, "IsInfoSupported", kUnmarkedProbe},
    {12, MemberKind::Method, "GenreToString", kGenreToString},
    {20, MemberKind::Get, "Frequency", kGetI4},
    {21, MemberKind::Get, "Bitrate", kGetI4},
    {22, MemberKind::Get, "Duration", kGetI4},
    {23, MemberKind::Get, "Size", kGetI4},
    {24, MemberKind::Get, "Samples", kGetI4},
    {25, MemberKind::Get, "Channels", kGetI4},
    {26, MemberKind::Get, "BitsPerSample", kGetI4},
    {27, MemberKind::Get, "FormatTag", kGetI4},
    {28, MemberKind::Get, "FormatString", kGetBstr},
    {29, MemberKind::Get, "Type", kGetI2},
    {30, MemberKind::Get, "mp3TagInfoVersion", kGetI2},
    {30, MemberKind::Put, "mp3TagInfoVersion", kPutI2},
    {31, MemberKind::Get, "WmaFormatEnabled", kGetBool},
    {31, MemberKind::Put, "WmaFormatEnabled", kPutBool},
    {32, MemberKind::Get, "mp3FastAnalysis", kGetBool},
    {32, MemberKind::Put, "mp3FastAnalysis", kPutBool},
    {41, MemberKind::Get, "infoAlbum", kGetBstr},
    {41, MemberKind::Put, "infoAlbum", kPutBstr},
    {42, MemberKind::Get, "infoArtist", kGetBstr},
    {42, MemberKind::Put, "infoArtist", kPutBstr},
    {43, MemberKind::Get, "infoComments", kGetBstr},
    {43, MemberKind::Put, "infoComments", kPutBstr},
    {44, MemberKind::Get, "infoCopyright", kGetBstr},
    {44, MemberKind::Put, "infoCopyright", kPutBstr},
    {45, MemberKind::Get, "infoGenre", kGetI2},
    {45, MemberKind::Put, "infoGenre", kPutI2},
    {46, MemberKind::Get, "infoTitle", kGetBstr},
    {46, MemberKind::Put, "infoTitle", kPutBstr},
    {47, MemberKind::Get, "infoYear", kGetI4},
    {47, MemberKind::Put, "infoYear", kPutI4},
    {48, MemberKind::Get, "infoURL", kGetBstr},
    {48, MemberKind::Put, "infoURL", kPutBstr},
    {49, MemberKind::Get, "infoTrack", kGetI2},
    {49, MemberKind::Put, "infoTrack", kPutI2},
    {50, MemberKind::Get, "infoEncodedBy", kGetBstr},
    {50, MemberKind::Put, "infoEncodedBy", kPutBstr},
    {51, MemberKind::Get, "infoComposer", kGetBstr},
    {51, MemberKind::Put, "infoComposer", kPutBstr},
    {52, MemberKind::Get, "infoGenreS", kGetBstr},
    {52, MemberKind::Put, "infoGenreS", kPutBstr},
    {53, MemberKind::Get, "infoOriginalArtist", kGetBstr},
    {53, MemberKind::Put, "infoOriginalArtist", kPutBstr},
    {70, MemberKind::Method, "InsertCue", kInsertCue},
    {71, MemberKind::Method, "DeleteCue", {}},
    {72, MemberKind::Get, "cueCount", kGetI4},
    {73, MemberKind::Get, "cueNum", kGetI4},
    {73, MemberKind::Put, "cueNum", kPutI4},
    {74, MemberKind::Get, "cuePosition", kGetI4},
    {74, MemberKind::Put, "cuePosition", kPutI4},
    {75, MemberKind::Get, "cueLength", kGetI4},
    {75, MemberKind::Put, "cueLength", kPutI4},
    {76, MemberKind::Get, "cueLabel", kGetBstr},
    {76, MemberKind::Put, "cueLabel", kPutBstr},
    {77, MemberKind::Get, "cueNote", kGetBstr},
    {77, MemberKind::Put, "cueNote", kPutBstr},
    {78, MemberKind::Get, "cueText", kGetBstr},
    {78, MemberKind::Put, "cueText", kPutBstr},
    {79, MemberKind::Get, "cueLanguage", kGetI2},
    {79, MemberKind::Put, "cueLanguage", kPutI2},
    {80, MemberKind::Get, "cueCountry", kGetI2},
    {80, MemberKind::Put, "cueCountry", kPutI2},
    {81, MemberKind::Get, "cueDialect", kGetI2},
    {81, MemberKind::Put, "cueDialect", kPutI2},
    {82, MemberKind::Get, "cueCodePage", kGetI2},
    {82, MemberKind::Put, "cueCodePage", kPutI2},
};

// IAudioInformation3: the tag model and pictures, and the save that reports.
constexpr Parameter kGetVariant[] = {{"pVal", ValueType::Variant, Direction::Out}};
constexpr Parameter kGetTag[] = {
    {"name", ValueType::Bstr, Direction::In},
    {"values", ValueType::Variant, Direction::Out},
};
// The values parameter is an input here, unlike in kGetTag, so SetTag has two inputs and Result()
// gives null.
constexpr Parameter kSetTag[] = {
    {"name", ValueType::Bstr, Direction::In},
    {"values", ValueType::Variant, Direction::In},
};
constexpr Parameter kRemoveTag[] = {
    {"name", ValueType::Bstr, Direction::In},
    {"removed", ValueType::Bool, Direction::Out},
};
constexpr Parameter kPictureIndex[] = {{"index", ValueType::I4, Direction::In}};
constexpr Parameter kGetPicture[] = {
    {"index", ValueType::I4, Direction::In},
    {"picture", ValueType::Variant, Direction::Out},
};
constexpr Parameter kAddPicture[] = {
    {"data", ValueType::Variant, Direction::In},
    {"type", ValueType::I4, Direction::In},
    {"mime", ValueType::Bstr, Direction::In},
    {"description", ValueType::Bstr, Direction::In, true, ""},
};

// These identifiers must not repeat any of kMembers, because the derived interface inherits those.
// The slots follow on too: 7 from IDispatch and 77 rows in kMembers put TagNames at vtable index
// 84.
constexpr Member kMembers3[] = {
    {100, MemberKind::Get, "TagNames", kGetVariant},
    {101, MemberKind::Method, "GetTag", kGetTag},
    {102, MemberKind::Method, "SetTag", kSetTag},
    {103, MemberKind::Method, "RemoveTag", kRemoveTag},
    {104, MemberKind::Get, "PictureCount", kGetI4},
    {105, MemberKind::Method, "GetPicture", kGetPicture},
    {106, MemberKind::Method, "AddPicture", kAddPicture},
    {107, MemberKind::Method, "RemovePicture", kPictureIndex},
    {108, MemberKind::Method, "SaveAudioInformation", kFileName},
};

// The generators take the preceding row as the base and the last row as the class's default
// interface, so a newer interface belongs at the end.
constexpr AutomationInterface kInterfaces[] = {
    {kInterfaceName, kInterfaceHelp, kInterfaceId, kMembers},
    {kInterface3Name, kInterface3Help, kInterface3Id, kMembers3},
};

// Changes only A to Z, whatever the locale: u'G' (71) becomes u'g' (103), and letters outside
// ASCII stay as they are.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

// Unmarked counts as an input, so IsInfoSupported has one just like the other probes. Each
// comparison adds 0 or 1.
std::size_t Member::InputCount() const {
  std::size_t n = 0;
  for (const Parameter& p : parameters) n += p.direction != Direction::Out;
  return n;
}

std::size_t Member::RequiredCount() const {
  std::size_t n = 0;
  for (const Parameter& p : parameters) n += p.direction != Direction::Out && !p.optional;
  return n;
}

// Looks only at the last parameter, so an Out entry has to stand there to be found. The empty test
// comes first because back() needs an element; DeleteCue has none. Putters also give null.
const Parameter* Member::Result() const {
  if (parameters.empty() || parameters.back().direction != Direction::Out) return nullptr;
  return &parameters.back();
}

std::span<const Member> InterfaceMembers() { return kMembers; }
std::span<const Member> Interface3Members() { return kMembers3; }
std::span<const AutomationInterface> Interfaces() { return kInterfaces; }

// The kind is part of the key: 30 with Get and 30 with Put are different rows. Only kMembers is
// searched, so the identifiers from 100 up give null here.
const Member* FindMember(std::int32_t dispid, MemberKind kind) {
  for (const Member& m : kMembers) {
    if (m.dispid == dispid && m.kind == kind) return &m;
  }
  return nullptr;
}

// A property's getter and putter get the same text, for example "property infoYear".
std::string HelpString(const Member& member) {
  return std::string(member.kind == MemberKind::Method ? "method " : "property ") + std::string(member.name);
}

bool NamesEqual(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast to unsigned char stops sign extension where char is signed: byte 0xE9 compares as
    // 0x00E9, not as 0xFFE9. The length test above keeps the index inside both names.
    if (LowerAscii(a[i]) != LowerAscii(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace audioinfo::server
