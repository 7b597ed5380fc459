// Drives the object only through GetIDsOfNames and Invoke and compares with
// direct calls on a twin object.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/error_info.h"
#include "platform/text.h"
#include "support/riff_builder.h"
#include "server/dispatcher.h"
#include "server/interface_table.h"
#include "support/test_files.h"

namespace audioinfo::server {
namespace {

using test::HostName;
using test::TempDir;

// Runs the object through GetIDsOfNames and Invoke and checks that a caller gets what direct C++
// calls give. The usual pattern is two objects: one is changed through dispatch, the other by the
// matching direct calls, and ExpectSameState then reads each getter in the interface table on
// both. InvokeWith, IdOf, Get and Put hide the argument order and flags of automation. Other tests
// check the table itself, the coercion of arguments, the handling of error information and the
// standard dispatch errors.
constexpr HRESULT kFileAccessError = static_cast<HRESULT>(0x80040309u);

// One dispatch call with positional arguments given in natural order.
struct Call {
  HRESULT hr = S_OK;
  Variant result;
  ExcepInfo excep;
  // Stays at this value when Invoke blames no argument; the table of standard errors compares
  // against it.
  std::uint32_t argErr = 0xFFFFFFFFu;
};

// Takes the values for the named places first, in the order of named, and after them the
// positional ones in natural order. With args {n, cp, 50, 1, d} and named {3, 8}, the call passes
// {n, cp, d, 1, 50}: n goes to place 3, cp to place 8, and the rest is reversed.
Call InvokeWith(AudioInformation2& o, std::int32_t dispid, std::uint16_t flags, std::vector<Variant> args,
                std::vector<std::int32_t> named = {}) {
  // Automation passes the named arguments first, then the positional ones last to first.
  std::vector<Variant> reversed;
  // Each entry of named needs its value at the front of args, so args must be at least as long as
  // named.
  std::size_t namedCount = named.size();
  for (std::size_t i = 0; i < namedCount; ++i) reversed.push_back(args[i]);
  // Counts down to namedCount and uses i - 1, so the unsigned index does not wrap below zero when
  // there are no arguments.
  for (std::size_t i = args.size(); i > namedCount; --i) reversed.push_back(args[i - 1]);
  Call call;
  DispParams params{reversed, named};
  call.hr = Invoke(o, dispid, flags, params, &call.result, &call.excep, &call.argErr);
  return call;
}

// Looks up one member name, and fails the test if it is unknown. EXPECT is used because ASSERT
// needs a function that returns void; after a failure the id is still returned and the caller's
// Invoke goes on with it.
std::int32_t IdOf(const std::u16string& name) {
  std::u16string_view names[] = {name};
  std::int32_t id = 0;
  EXPECT_EQ(GetIDsOfNames(names, std::span<std::int32_t>(&id, 1)), S_OK) << Utf16ToUtf8(name);
  return id;
}

// Sends both the method and the property-get flag, as script hosts do when their syntax cannot
// tell the two apart. ExpectSameState sends the get flag alone, so both forms are covered.
Variant Get(AudioInformation2& o, const std::u16string& name) {
  Call call = InvokeWith(o, IdOf(name), kDispatchMethod | kDispatchPropertyGet, {});
  EXPECT_EQ(call.hr, S_OK);
  return call.result;
}

// Passes the value as an argument named kDispidPropertyPut, which is how automation marks the new
// value of a property. No result, exception record or argument index is asked for, so the returned
// HRESULT is all a caller learns about a failure.
HRESULT Put(AudioInformation2& o, const std::u16string& name, Variant value) {
  Variant args[] = {std::move(value)};
  std::int32_t named[] = {kDispidPropertyPut};
  return Invoke(o, IdOf(name), kDispatchPropertyPut, DispParams{args, named}, nullptr, nullptr, nullptr);
}

// Copies the view by its length, so a zero inside the text reaches Invoke; the infoComments case
// depends on this.
Variant Text(std::u16string_view s) { return Variant::Bstr(std::u16string(s)); }

// The getters read directly, by the interface's names.
const std::map<std::string, std::function<Variant(const AudioInformation2&)>>& DirectGetters() {
  // Keyed by the exact names in the interface table. A getter added to the table needs a row here
  // too, or ExpectSameState fails on the lookup. Each lambda also states the variant type expected
  // from dispatch, for instance I2 for infoGenre but I4 for infoYear.
  static const std::map<std::string, std::function<Variant(const AudioInformation2&)>> getters = {
      {"Frequency", [](const auto& o) { return Variant::I4(o.Frequency()); }},
      {"Bitrate", [](const auto& o) { return Variant::I4(o.Bitrate()); }},
      {"Duration", [](const auto& o) { return Variant::I4(o.Duration()); }},
      {"Size", [](const auto& o) { return Variant::I4(o.Size()); }},
      {"Samples", [](const auto& o) { return Variant::I4(o.Samples()); }},
      {"Channels", [](const auto& o) { return Variant::I4(o.Channels()); }},
      {"BitsPerSample", [](const auto& o) { return Variant::I4(o.BitsPerSample()); }},
      {"FormatTag", [](const auto& o) { return Variant::I4(o.FormatTag()); }},
      {"FormatString", [](const auto& o) { return Variant::Bstr(o.FormatString()); }},
      {"Type", [](const auto& o) { return Variant::I2(o.Type()); }},
      {"mp3TagInfoVersion", [](const auto& o) { return Variant::I2(o.mp3TagInfoVersion()); }},
      {"WmaFormatEnabled", [](const auto& o) { return Variant::Bool(o.WmaFormatEnabled()); }},
      {"mp3FastAnalysis", [](const auto& o) { return Variant::Bool(o.mp3FastAnalysis()); }},
      {"infoAlbum", [](const auto& o) { return Variant::Bstr(o.infoAlbum()); }},
      {"infoArtist", [](const auto& o) { return Variant::Bstr(o.infoArtist()); }},
      {"infoComments", [](const auto& o) { return Variant::Bstr(o.infoComments()); }},
      {"infoCopyright", [](const auto& o) { return Variant::Bstr(o.infoCopyright()); }},
      {"infoGenre", [](const auto& o) { return Variant::I2(o.infoGenre()); }},
      {"infoTitle", [](const auto& o) { return Variant::Bstr(o.infoTitle()); }},
      {"infoYear", [](const auto& o) { return Variant::I4(o.infoYear()); }},
      {"infoURL", [](const auto& o) { return Variant::Bstr(o.infoURL()); }},
      {"infoTrack", [](const auto& o) { return Variant::I2(o.infoTrack()); }},
      {"infoEncodedBy", [](const auto& o) { return Variant::Bstr(o.infoEncodedBy()); }},
      {"infoComposer", [](const auto& o) { return Variant::Bstr(o.infoComposer()); }},
      {"infoGenreS", [](const auto& o) { return Variant::Bstr(o.infoGenreS()); }},
      {"infoOriginalArtist", [](const auto& o) { return Variant::Bstr(o.infoOriginalArtist()); }},
      {"cueCount", [](const auto& o) { return Variant::I4(o.cueCount()); }},
      {"cueNum", [](const auto& o) { return Variant::I4(o.cueNum()); }},
      {"cuePosition", [](const auto& o) { return Variant::I4(o.cuePosition()); }},
      {"cueLength", [](const auto& o) { return Variant::I4(o.cueLength()); }},
      {"cueLabel", [](const auto& o) { return Variant::Bstr(o.cueLabel()); }},
      {"cueNote", [](const auto& o) { return Variant::Bstr(o.cueNote()); }},
      {"cueText", [](const auto& o) { return Variant::Bstr(o.cueText()); }},
      {"cueLanguage", [](const auto& o) { return Variant::I2(o.cueLanguage()); }},
      {"cueCountry", [](const auto& o) { return Variant::I2(o.cueCountry()); }},
      {"cueDialect", [](const auto& o) { return Variant::I2(o.cueDialect()); }},
      {"cueCodePage", [](const auto& o) { return Variant::I2(o.cueCodePage()); }},
  };
  return getters;
}

// Every getter through Invoke equals the direct getter of the twin.
void ExpectSameState(AudioInformation2& viaDispatch, const AudioInformation2& direct) {
  for (const Member& m : InterfaceMembers()) {
    if (m.kind != MemberKind::Get) continue;
    std::string name(m.name);
    auto getter = DirectGetters().find(name);
    // Guards the dereference of getter below. ASSERT leaves this helper alone, so the test that
    // called it still runs on.
    ASSERT_NE(getter, DirectGetters().end()) << name;
    Call call = InvokeWith(viaDispatch, m.dispid, kDispatchPropertyGet, {});
    EXPECT_EQ(call.hr, S_OK) << name;
    EXPECT_EQ(call.result, getter->second(direct)) << name;
  }
}

// Widens byte by byte, which is right for ASCII alone; a UTF-8 sequence would come out as several
// wrong characters. Use HostName for paths that may hold more.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// --- The table itself ---------------------------------------------------

TEST(InterfaceTable, HasTheInterfaceMembersInSlotOrder) {
  struct Row {
    std::int32_t dispid;
    MemberKind kind;
    std::string_view name;
  };
  // Written out by hand, apart from the table under test, so that a moved, renamed or renumbered
  // member shows up. The ids are not continuous: they jump from 12 to 20, from 32 to 41 and from
  // 53 to 70.
  std::vector<Row> expected = {
      {1, MemberKind::Method, "GetAudioInformation"}, {2, MemberKind::Method, "SetAudioInformation"},
      {3, MemberKind::Method, "IsWAVFile"},           {4, MemberKind::Method, "IsMP3File"},
      {5, MemberKind::Method, "IsMP2File"},           {6, MemberKind::Method, "IsMPCFile"},
      {7, MemberKind::Method, "IsAVIFile"},           {8, MemberKind::Method, "IsWMAFile"},
      {9, MemberKind::Method, "IsOggVorbisFile"},     {10, MemberKind::Method, "IsAudioFile"},
      {11, MemberKind::Method, "IsInfoSupported"},    {12, MemberKind::Method, "GenreToString"},
  };
  const char* readOnly[] = {"Frequency", "Bitrate",   "Duration",   "Size",        "Samples",
                            "Channels",  "BitsPerSample", "FormatTag", "FormatString", "Type"};
  for (int i = 0; i < 10; ++i) expected.push_back({20 + i, MemberKind::Get, readOnly[i]});
  // Adds the getter directly before the setter with the same id. The table must keep this order,
  // since ParametersFollowTheirKind finds the getter by stepping back one entry.
  auto both = [&](std::int32_t id, std::string_view name) {
    expected.push_back({id, MemberKind::Get, name});
    expected.push_back({id, MemberKind::Put, name});
  };
  both(30, "mp3TagInfoVersion");
  both(31, "WmaFormatEnabled");
  both(32, "mp3FastAnalysis");
  const char* info[] = {"infoAlbum", "infoArtist", "infoComments",  "infoCopyright", "infoGenre",
                        "infoTitle", "infoYear",   "infoURL",       "infoTrack",     "infoEncodedBy",
                        "infoComposer", "infoGenreS", "infoOriginalArtist"};
  // The ids follow from the position in the list: infoAlbum is 41, infoGenre 45, infoYear 47 and
  // infoOriginalArtist 53. Changing the order of the names therefore changes what is expected of
  // each id.
  for (int i = 0; i < 13; ++i) both(41 + i, info[i]);
  expected.push_back({70, MemberKind::Method, "InsertCue"});
  expected.push_back({71, MemberKind::Method, "DeleteCue"});
  expected.push_back({72, MemberKind::Get, "cueCount"});
  const char* cue[] = {"cueNum",      "cuePosition", "cueLength",  "cueLabel",   "cueNote",
                       "cueText",     "cueLanguage", "cueCountry", "cueDialect", "cueCodePage"};
  // Gives cueNum 73 up to cueCodePage 82. cueCount, 72, stands outside because it has no setter.
  for (int i = 0; i < 10; ++i) both(73 + i, cue[i]);

  auto members = InterfaceMembers();
  // Must stop the test on a mismatch, as the loop indexes members by the length of expected.
  ASSERT_EQ(members.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(members[i].dispid, expected[i].dispid) << i;
    EXPECT_EQ(members[i].kind, expected[i].kind) << i;
    EXPECT_EQ(members[i].name, expected[i].name) << i;
  }
}

TEST(InterfaceTable, ParametersFollowTheirKind) {
  for (const Member& m : InterfaceMembers()) {
    SCOPED_TRACE(std::string(m.name));
    if (m.kind == MemberKind::Get) {
      ASSERT_EQ(m.parameters.size(), 1u);
      EXPECT_EQ(m.parameters[0].direction, Direction::Out);
      EXPECT_EQ(m.parameters[0].name, "pVal");
      EXPECT_EQ(HelpString(m), "property " + std::string(m.name));
    } else if (m.kind == MemberKind::Put) {
      // The getter of the same property comes directly before, with the same type.
      ASSERT_EQ(m.parameters.size(), 1u);
      // Works because m is a reference into the table itself and not a copy, and because the table
      // does not begin with a setter. Looping by value would make this address meaningless.
      const Member& getter = *(&m - 1);
      EXPECT_EQ(getter.kind, MemberKind::Get);
      EXPECT_EQ(getter.dispid, m.dispid);
      EXPECT_EQ(getter.parameters[0].type, m.parameters[0].type);
      EXPECT_EQ(m.parameters[0].direction, Direction::In);
    } else {
      EXPECT_EQ(HelpString(m), "method " + std::string(m.name));
      // Looks at all parameters but the last, the one place where a method may have its output.
      // Writing i + 1 on the left keeps the test right for a method without parameters, where
      // size() - 1 would wrap to a huge number.
      for (std::size_t i = 0; i + 1 < m.parameters.size(); ++i) {
        EXPECT_NE(m.parameters[i].direction, Direction::Out);
      }
    }
  }
  const Member* insert = FindMember(70, MemberKind::Method);
  ASSERT_NE(insert, nullptr);
  // InsertCue takes nine inputs, of which Position, the second number and the label are required;
  // the other six may be left off.
  EXPECT_EQ(insert->InputCount(), 9u);
  EXPECT_EQ(insert->RequiredCount(), 3u);
  EXPECT_EQ(FindMember(11, MemberKind::Method)->parameters[0].direction, Direction::Unmarked);
  // Id 20 exists, but as a getter: FindMember must match the kind as well as the id.
  EXPECT_EQ(FindMember(20, MemberKind::Put), nullptr);
}

// Calls each table entry once with plausible inputs, to catch a member that is listed but that
// CallMember does not handle. Other failures are accepted, since the file named does not exist and
// the value 1 need not suit each member.
TEST(InterfaceTable, EveryMemberIsBound) {
  TempDir dir;
  for (const Member& m : InterfaceMembers()) {
    // A new object for each member, so that no call sees the effects of the one before.
    AudioInformation2 o;
    std::vector<Variant> inputs;
    for (const Parameter& p : m.parameters) {
      // Output parameters are not passed in; their value comes back through result.
      if (p.direction == Direction::Out) continue;
      inputs.push_back(p.type == ValueType::Bstr ? Text(U(dir.File("none.wav"))) : Variant{VarTypeOf(p.type), 1, {}});
    }
    Variant result;
    HRESULT hr = CallMember(o, m, inputs, result);
    EXPECT_NE(hr, kDispEMemberNotFound) << m.name;
    if (m.Result() && Succeeded(hr)) {
      // Checked after success alone, since a failed call need not have set a result.
      EXPECT_EQ(result.vt, VarTypeOf(m.Result()->type)) << m.name;
    }
    // Takes away the error information that a failing member may have left, so that it is not
    // found by a later check.
    GetErrorInfo();
  }
}

// --- GetIDsOfNames --------------------------------------------------------

TEST(GetIDsOfNames, FindsMembersWithoutRegardToCase) {
  struct Case {
    std::u16string name;
    std::int32_t dispid;
  };
  for (const Case& c : std::vector<Case>{{u"GetAudioInformation", 1},
                                         {u"getaudioinformation", 1},
                                         {u"FREQUENCY", 20},
                                         {u"mp3tAGinFOversion", 30},
                                         {u"InfoGenreS", 52},
                                         {u"insertcue", 70},
                                         {u"CUECODEPAGE", 82}}) {
    // Matching ignores case, for members of every kind: the rows hold methods, a read-only
    // property and properties that can be set.
    EXPECT_EQ(IdOf(c.name), c.dispid) << Utf16ToUtf8(c.name);
  }
}

TEST(GetIDsOfNames, UnknownNamesGetMinusOne) {
  std::u16string_view names[] = {u"NoSuchMember"};
  // Starts at 7 so that the check below proves the id was overwritten on failure.
  std::int32_t id = 7;
  EXPECT_EQ(GetIDsOfNames(names, std::span<std::int32_t>(&id, 1)), kDispEUnknownName);
  EXPECT_EQ(id, kDispidUnknown);
}

TEST(GetIDsOfNames, ParameterNamesGiveTheirPlace) {
  // The first name is the member, the others are its parameters, answered by their place counted
  // from zero: label 2, Note 3, CodePage 8. The unknown name in the middle makes the call fail as
  // a whole, yet the names after it must still be resolved.
  std::u16string_view names[] = {u"InsertCue", u"label", u"CodePage", u"Nonsense", u"Note"};
  std::int32_t ids[5] = {};
  EXPECT_EQ(GetIDsOfNames(names, ids), kDispEUnknownName);
  EXPECT_EQ(ids[0], 70);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 8);
  EXPECT_EQ(ids[3], kDispidUnknown);
  EXPECT_EQ(ids[4], 3);
}

// --- Accessors --------------------------------------------------------------

TEST(Invoke, AFreshObjectReadsAsItsTwin) {
  AudioInformation2 a, b;
  ExpectSameState(a, b);
  // Fixed values besides the comparison: if both objects started out wrong in the same way,
  // ExpectSameState would not notice.
  EXPECT_EQ(Get(a, u"infoGenre"), Variant::I2(12));
  EXPECT_EQ(Get(a, u"mp3TagInfoVersion"), Variant::I2(1));
  EXPECT_EQ(Get(a, u"cueLabel"), Text(u""));
}

TEST(Invoke, PutsMatchDirectSetters) {
  AudioInformation2 a, b;
  struct Case {
    std::u16string name;
    Variant value;
    // The direct call that should have the same effect on the twin. It may differ from value where
    // dispatch converts: infoComments is sent as "cut", a zero and "here", and must equal the
    // direct "cut".
    std::function<void(AudioInformation2&)> direct;
  };
  std::vector<Case> cases = {
      {u"mp3TagInfoVersion", Variant::I2(5), [](auto& o) { o.put_mp3TagInfoVersion(5); }},
      {u"mp3FastAnalysis", Variant::Bool(1), [](auto& o) { o.put_mp3FastAnalysis(1); }},
      {u"WmaFormatEnabled", Variant::Bool(0), [](auto& o) { o.put_WmaFormatEnabled(0); }},
      {u"infoAlbum", Text(u"Album"), [](auto& o) { o.put_infoAlbum(u"Album"); }},
      {u"infoArtist", Variant::Bstr(std::nullopt), [](auto& o) { o.put_infoArtist(std::nullopt); }},
      {u"infoComments", Text(std::u16string(u"cut\0here", 8)), [](auto& o) { o.put_infoComments(u"cut"); }},
      {u"infoCopyright", Text(u"(c)"), [](auto& o) { o.put_infoCopyright(u"(c)"); }},
      {u"infoGenre", Variant::I2(200), [](auto& o) { o.put_infoGenre(200); }},
      {u"infoTitle", Text(u"T\u00e9tl\u20ac"), [](auto& o) { o.put_infoTitle(u"T\u00e9tl\u20ac"); }},
      {u"infoYear", Variant::I4(-2024), [](auto& o) { o.put_infoYear(-2024); }},
      {u"infoURL", Text(u"http://x"), [](auto& o) { o.put_infoURL(u"http://x"); }},
      {u"infoTrack", Variant::I2(-3), [](auto& o) { o.put_infoTrack(-3); }},
      {u"infoEncodedBy", Text(u"enc"), [](auto& o) { o.put_infoEncodedBy(u"enc"); }},
      {u"infoComposer", Text(u"comp"), [](auto& o) { o.put_infoComposer(u"comp"); }},
      {u"infoGenreS", Text(u"Jazz"), [](auto& o) { o.put_infoGenreS(u"Jazz"); }},
      {u"infoOriginalArtist", Text(u"orig"), [](auto& o) { o.put_infoOriginalArtist(u"orig"); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Put(a, c.name, c.value), S_OK) << Utf16ToUtf8(c.name);
    c.direct(b);
  }
  // Compared once after all puts, so a setter that spilled into another property would show as
  // well.
  ExpectSameState(a, b);
  EXPECT_EQ(Get(a, u"mp3FastAnalysis"), Variant::Bool(1));
  // Null is stored here as empty text. A cue label differs: there null reads back as null.
  EXPECT_EQ(Get(a, u"infoArtist"), Text(u""));
  EXPECT_EQ(Get(a, u"WmaFormatEnabled"), Variant::Bool(0));
}

TEST(Invoke, ArgumentsAreCoercedToTheParameterType) {
  AudioInformation2 o;
  struct Case {
    std::u16string name;
    Variant given;
    Variant readBack;
  };
  // Several rows set the same property in turn, and each expects another value than the one before
  // it: -1, 1, -1, 0 for mp3FastAnalysis. A put that reported success but changed nothing would
  // therefore be caught. An empty variant counts as 0 for a number and as empty text for a string.
  std::vector<Case> cases = {
      // A host's boolean true is -1; the exact value of a BOOL is kept.
      {u"mp3FastAnalysis", Variant::I2(1), Variant::Bool(-1)},
      {u"mp3FastAnalysis", Variant::Bool(1), Variant::Bool(1)},
      {u"mp3FastAnalysis", Text(u"True"), Variant::Bool(-1)},
      {u"mp3FastAnalysis", Variant::I4(0), Variant::Bool(0)},
      {u"infoGenre", Variant::I4(147), Variant::I2(147)},
      {u"infoGenre", Text(u" -7 "), Variant::I2(-7)},
      {u"infoYear", Variant::I2(1999), Variant::I4(1999)},
      {u"infoYear", Variant::Bool(-1), Variant::I4(-1)},
      {u"infoYear", Variant{}, Variant::I4(0)},
      {u"infoTitle", Variant::I4(42), Text(u"42")},
      {u"infoTitle", Variant{}, Text(u"")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Put(o, c.name, c.given), S_OK) << Utf16ToUtf8(c.name);
    // Read back through dispatch too, so the comparison covers the type of the variant that a host
    // receives.
    EXPECT_EQ(Get(o, c.name), c.readBack) << Utf16ToUtf8(c.name);
  }
}

// --- Methods ---------------------------------------------------------------

TEST(Invoke, CueMethodsMatchDirectCalls) {
  AudioInformation2 a, b;
  const std::int32_t insert = IdOf(u"InsertCue");
  // Optional parameters left off, passed as missing, and given.
  EXPECT_EQ(InvokeWith(a, insert, kDispatchMethod, {Variant::I4(300), Variant::I4(0), Text(u"c")}).hr, S_OK);
  // The six parameters left off in the call above must get the same defaults as in this direct
  // call.
  b.InsertCue(300, 0, u"c");
  EXPECT_EQ(InvokeWith(a, insert, kDispatchMethod,
                       {Variant::I4(100), Variant::I4(5), Text(u"a"), Variant::Missing(), Text(u"text"),
                        Variant::Missing(), Variant::I2(44)})
                .hr,
            S_OK);
  // Places passed as Missing take the default and do not end the list: Note becomes empty text and
  // the language 0, while the 44 after them still lands in its own place.
  b.InsertCue(100, 5, u"a", u"", u"text", 0, 44);
  EXPECT_EQ(InvokeWith(a, insert, kDispatchMethod,
                       {Variant::I4(200), Variant::I4(7), Variant::Bstr(std::nullopt), Text(u"n"), Text(u"t"),
                        Variant::I2(1), Variant::I2(2), Variant::I2(3), Variant::I2(1252)})
                .hr,
            S_OK);
  b.InsertCue(200, 7, std::nullopt, u"n", u"t", 1, 2, 3, 1252);
  ExpectSameState(a, b);
  // The properties now describe the cue just inserted: it is number 2, and its null label is kept
  // as null instead of turning into empty text.
  EXPECT_EQ(Get(a, u"cueNum"), Variant::I4(2));
  EXPECT_EQ(Get(a, u"cueLabel"), Variant::Bstr(std::nullopt));

  // Named arguments: Note and CodePage by their places.
  EXPECT_EQ(InvokeWith(a, insert, kDispatchMethod,
                       {Text(u"named note"), Variant::I2(850), Variant::I4(50), Variant::I4(1), Text(u"d")}, {3, 8})
                .hr,
            S_OK);
  // Places 3 and 8 were given by name, so the ones between them, text and the three numbers, fall
  // back to empty text and 0.
  b.InsertCue(50, 1, u"d", u"named note", u"", 0, 0, 0, 850);
  ExpectSameState(a, b);

  for (const Member& m : InterfaceMembers()) {
    // Selects the ten cue setters from the table by their prefix; cueCount has no setter and drops
    // out by its kind.
    if (m.kind != MemberKind::Put || m.name.substr(0, 3) != "cue") continue;
    // The value must suit the type of each parameter: text for strings, 150 as I4, or as I2 after
    // the next line.
    Variant value = m.parameters[0].type == ValueType::Bstr ? Text(u"new") : Variant::I4(150);
    if (m.parameters[0].type == ValueType::I2) value = Variant::I2(150);
    EXPECT_EQ(Put(a, U(std::string(m.name)), value), S_OK) << m.name;
  }
  // The direct setters run in the order of the table, 73 to 82, which is the order in which the
  // loop above applied them to the other object.
  b.put_cueNum(150);
  b.put_cuePosition(150);
  b.put_cueLength(150);
  b.put_cueLabel(u"new");
  b.put_cueNote(u"new");
  b.put_cueText(u"new");
  b.put_cueLanguage(150);
  b.put_cueCountry(150);
  b.put_cueDialect(150);
  b.put_cueCodePage(150);
  ExpectSameState(a, b);

  const std::int32_t remove = IdOf(u"DeleteCue");
  // Four cues were inserted, so the fifth round makes one more call than there were inserts; it
  // too must succeed and leave both objects alike.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(InvokeWith(a, remove, kDispatchMethod, {}).hr, S_OK);
    b.DeleteCue();
    ExpectSameState(a, b);
  }
}

TEST(Invoke, GenreToStringMatchesTheDirectCall) {
  AudioInformation2 o;
  const std::int32_t id = IdOf(u"GenreToString");
  // Covers both sides of the step from 147 to 148 and a negative number, where the text returned
  // may be of a special kind. Whatever the direct call yields is what dispatch must return.
  for (std::int16_t genre : {0, 17, 147, 148, -1, 12}) {
    AutomationString direct;
    o.GenreToString(genre, direct);
    Call call = InvokeWith(o, id, kDispatchMethod, {Variant::I2(genre)});
    EXPECT_EQ(call.hr, S_OK);
    EXPECT_EQ(call.result, Variant::Bstr(direct)) << genre;
  }
}

TEST(Invoke, ReadingAFileMatchesTheDirectCall) {
  TempDir dir;
  std::string wav = dir.File("tone.wav");
  test::WriteBytes(wav, test::PcmWave(2, 44100, 16, 4 * 4410));
  AudioInformation2 a, b;
  EXPECT_EQ(InvokeWith(a, IdOf(u"GetAudioInformation"), kDispatchMethod, {Variant::Bstr(HostName(wav))}).hr, S_OK);
  EXPECT_EQ(b.GetAudioInformation(HostName(wav)), S_OK);
  // Compares all getters, so each value taken from the file has to arrive unchanged through
  // dispatch.
  ExpectSameState(a, b);
  EXPECT_EQ(Get(a, u"Type"), Variant::I2(FileTypeWav));
  EXPECT_EQ(Get(a, u"Size"), Variant::I4(static_cast<std::int32_t>(test::ReadBytes(wav).size())));

  // Writing through dispatch gives the file the direct writer gives.
  std::string viaDispatch = dir.File("a.wav"), viaDirect = dir.File("b.wav");
  // Both copies start from the same bytes, so that a difference after writing can come from the
  // two ways of calling alone.
  test::WriteBytes(viaDispatch, test::ReadBytes(wav));
  test::WriteBytes(viaDirect, test::ReadBytes(wav));
  Put(a, u"infoTitle", Text(u"Title"));
  b.put_infoTitle(u"Title");
  EXPECT_EQ(InvokeWith(a, IdOf(u"SetAudioInformation"), kDispatchMethod, {Variant::Bstr(HostName(viaDispatch))}).hr,
            S_OK);
  EXPECT_EQ(b.SetAudioInformation(HostName(viaDirect)), S_OK);
  EXPECT_EQ(test::ReadBytes(viaDispatch), test::ReadBytes(viaDirect));
}

TEST(Invoke, ProbesMatchDirectCalls) {
  TempDir dir;
  std::string wav = dir.File("tone.wav");
  test::WriteBytes(wav, test::PcmWave(1, 8000, 8, 800));
  std::string text = dir.File("notes.txt");
  test::WriteBytes(text, test::Bytes{'h', 'e', 'l', 'l', 'o'});
  using Probe = HRESULT (AudioInformation2::*)(const AutomationString&, VariantBool&);
  // Member pointers let one loop run the nine probes, which share a signature. The name beside
  // each pointer is what dispatch looks up, so the two must belong together.
  const std::vector<std::pair<std::u16string, Probe>> probes = {
      {u"IsWAVFile", &AudioInformation2::IsWAVFile},
      {u"IsMP3File", &AudioInformation2::IsMP3File},
      {u"IsMP2File", &AudioInformation2::IsMP2File},
      {u"IsMPCFile", &AudioInformation2::IsMPCFile},
      {u"IsAVIFile", &AudioInformation2::IsAVIFile},
      {u"IsWMAFile", &AudioInformation2::IsWMAFile},
      {u"IsOggVorbisFile", &AudioInformation2::IsOggVorbisFile},
      {u"IsAudioFile", &AudioInformation2::IsAudioFile},
      {u"IsInfoSupported", &AudioInformation2::IsInfoSupported},
  };
  for (const auto& [name, probe] : probes) {
    // A wave file, a text file and a path that does not exist, so that both a yes and a no as well
    // as a failure to open can come up for each probe.
    for (const std::string& file : {wav, text, dir.File("missing.wav")}) {
      SCOPED_TRACE(Utf16ToUtf8(name) + " " + file);
      AudioInformation2 a, b;
      Call call = InvokeWith(a, IdOf(name), kDispatchMethod, {Variant::Bstr(HostName(file))});
      // Starts at a value that is neither true nor false, so that an answer the direct call did
      // not write would differ from a proper one.
      VariantBool answer = 7;
      HRESULT direct = (b.*probe)(HostName(file), answer);
      // Read right after the direct call. The dispatch call came first and moved its own error
      // information into excep, so what is found here belongs to the direct call.
      std::shared_ptr<const ErrorInfo> info = GetErrorInfo();
      if (Succeeded(direct)) {
        EXPECT_EQ(call.hr, S_OK);
        EXPECT_EQ(call.result, Variant::Bool(answer));
      } else {
        // Dispatch reports a failing member as an exception and puts the member's own HRESULT into
        // scode.
        EXPECT_EQ(call.hr, kDispEException);
        EXPECT_EQ(call.excep.scode, direct);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(call.excep.description, info->description);
      }
      // Probing must leave both objects in the same state, whatever the answer was.
      ExpectSameState(a, b);
    }
  }
  AudioInformation2 o;
  // True comes back as 1 here, not as the -1 that coercion gives; the member's exact value is
  // passed on.
  EXPECT_EQ(InvokeWith(o, IdOf(u"IsWAVFile"), kDispatchMethod, {Variant::Bstr(HostName(wav))}).result,
            Variant::Bool(1));
}

// --- Errors ----------------------------------------------------------------

TEST(Invoke, AFailingMemberFillsTheExceptionRecord) {
  TempDir dir;
  AudioInformation2 o;
  // Id 1 is GetAudioInformation.
  Call call = InvokeWith(o, 1, kDispatchMethod, {Variant::Bstr(HostName(dir.File("absent.mp3")))});
  EXPECT_EQ(call.hr, kDispEException);
  // hr says just that an exception occurred; the cause is found in scode.
  EXPECT_EQ(call.excep.scode, kFileAccessError);
  EXPECT_EQ(call.excep.description, u"File Access error.");
  EXPECT_EQ(call.excep.source, u"TavloAudioInformation2.AudioInformation2.2");
  // The type is set even though the file could not be read, so a failed call does not leave the
  // object untouched.
  EXPECT_EQ(Get(o, u"Type"), Variant::I2(FileTypeMpeg));
  // The record took the error information over.
  EXPECT_EQ(GetErrorInfo(), nullptr);
}

TEST(Invoke, ASuccessfulCallLeavesErrorInformationAlone) {
  AudioInformation2 o;
  auto info = std::make_shared<ErrorInfo>(ErrorInfo{u"earlier", std::nullopt, kInterfaceId});
  // Plants information from an earlier failure, which the two successful calls below should
  // neither clear nor replace.
  SetErrorInfo(info);
  EXPECT_EQ(Put(o, u"infoTitle", Text(u"x")), S_OK);
  Get(o, u"infoTitle");
  // Compares pointers, so the very same object must still be there and not an equal copy.
  EXPECT_EQ(GetErrorInfo(), info);
}

TEST(Invoke, StandardDispatchErrors) {
  AudioInformation2 o;
  struct Case {
    std::string what;
    std::int32_t dispid;
    std::uint16_t flags;
    std::vector<Variant> args;
    std::vector<std::int32_t> named;
    HRESULT expected;
    // The index of the bad argument in the reversed list that Invoke receives. The default means
    // that the error names no argument.
    std::uint32_t argErr = 0xFFFFFFFFu;
  };
  // The numbers lie just past or clearly outside the limits: -32769 is one below the lowest I2,
  // and 40000 is above its highest, 32767. InsertCue has places 0 to 8, so a named place 9 does
  // not exist, and place 0 is already taken by a positional argument. For {x, 0, l} the reversed
  // list is {l, 0, x}, which puts the bad x at index 2.
  std::vector<Case> cases = {
      {"unknown dispid", 99, kDispatchMethod | kDispatchPropertyGet, {}, {}, kDispEMemberNotFound},
      {"negative dispid", -5, kDispatchMethod, {}, {}, kDispEMemberNotFound},
      {"put on a read-only property", 20, kDispatchPropertyPut, {Variant::I4(1)}, {kDispidPropertyPut},
       kDispEMemberNotFound},
      {"put on cueCount", 72, kDispatchPropertyPut, {Variant::I4(1)}, {kDispidPropertyPut}, kDispEMemberNotFound},
      {"put on a method", 71, kDispatchPropertyPut, {Variant::I4(1)}, {kDispidPropertyPut}, kDispEMemberNotFound},
      {"method call of a property getter only", 20, kDispatchMethod, {}, {}, kDispEMemberNotFound},
      {"getter with an argument", 20, kDispatchPropertyGet, {Variant::I4(1)}, {}, kDispEBadParamCount},
      {"method with too many arguments", 71, kDispatchMethod, {Variant::I4(1)}, {}, kDispEBadParamCount},
      {"missing required argument", 1, kDispatchMethod, {}, {}, kDispEBadParamCount},
      {"InsertCue without a label", 70, kDispatchMethod, {Variant::I4(1), Variant::I4(2)}, {}, kDispEBadParamCount},
      {"InsertCue with ten arguments", 70, kDispatchMethod, std::vector<Variant>(10, Variant::I2(0)), {},
       kDispEBadParamCount},
      {"required argument passed as missing", 1, kDispatchMethod, {Variant::Missing()}, {}, kDispEParamNotOptional},
      {"text for a number", 12, kDispatchMethod, {Text(u"rock")}, {}, kDispETypeMismatch, 0},
      {"I2 overflow", 12, kDispatchMethod, {Variant::I4(40000)}, {}, kDispEOverflow, 0},
      {"I2 overflow from text", 45, kDispatchPropertyPut, {Text(u"-32769")}, {kDispidPropertyPut}, kDispEOverflow, 0},
      {"I4 overflow from text", 47, kDispatchPropertyPut, {Text(u"99999999999")}, {kDispidPropertyPut},
       kDispEOverflow, 0},
      {"an error value for a number", 47, kDispatchPropertyPut, {Variant{VarType::Error, 5, {}}},
       {kDispidPropertyPut}, kDispETypeMismatch, 0},
      // Arguments are passed last first: the bad Position is index 2 of three.
      {"bad first argument of three", 70, kDispatchMethod, {Text(u"x"), Variant::I4(0), Text(u"l")}, {},
       kDispETypeMismatch, 2},
      {"named argument out of range", 70, kDispatchMethod,
       {Text(u"n"), Variant::I4(1), Variant::I4(2), Text(u"l")}, {9}, kDispEParamNotFound, 0},
      {"named argument for a positional place", 70, kDispatchMethod,
       {Text(u"n"), Variant::I4(1), Variant::I4(2), Text(u"l")}, {0}, kDispEParamNotFound, 0},
      {"named argument on a getter", 20, kDispatchPropertyGet, {Variant::I4(1)}, {0}, kDispEBadParamCount},
      {"put without a value", 41, kDispatchPropertyPut, {}, {}, kDispEBadParamCount},
  };
  for (const Case& c : cases) {
    // One object serves all the cases, so that the comparison at the end covers them together.
    Call call = InvokeWith(o, c.dispid, c.flags, c.args, c.named);
    EXPECT_EQ(call.hr, c.expected) << c.what;
    EXPECT_EQ(call.argErr, c.argErr) << c.what;
    // Each error expected in the table must also have a text to show.
    EXPECT_FALSE(DispatchErrorText(c.expected).empty()) << c.what;
  }
  // Nothing changed on the way.
  AudioInformation2 fresh;
  // A call refused for its arguments must not have run its member even in part, so the object
  // still equals a new one.
  ExpectSameState(o, fresh);
}

TEST(Invoke, TheResultMayBeDiscarded) {
  AudioInformation2 o;
  Variant args[] = {Variant::I2(17)};
  // The three output pointers may be null, with a method as well as with a getter; the call must
  // still succeed.
  EXPECT_EQ(Invoke(o, 12, kDispatchMethod, DispParams{args, {}}, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Invoke(o, 20, kDispatchPropertyGet, DispParams{}, nullptr, nullptr, nullptr), S_OK);
}

}  // namespace
}  // namespace audioinfo::server
