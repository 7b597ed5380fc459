// The tag model of a WAV file whose tag is its INFO list: a change of any
// INFO key is saved, exactly the changed keys' items are rewritten and every
// other item keeps its bytes; peers read what ours wrote.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audioinfo/audio_information.h"
#include "support/byte_builder.h"
#include "support/ogg_tools.h"
#include "support/peer_tools.h"
#include "support/save_checks.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

using Values = std::vector<std::string>;
using Items = std::vector<std::pair<std::string, std::string>>;

const Bytes kFmt = FormatChunk(1, 1, 8000, 8000, 1, 8);
const Bytes kData = Chunk("data", Bytes(10, 0x33));

// An item our writer would not write so: text, zero, then stray bytes. A
// save that keeps it keeps these bytes.
const Bytes kOddSubject = Chunk("ISBJ", Bytes{'S', 'u', 'b', 0, 'x', 'y'});

Bytes Wave(const std::vector<Bytes>& items) { return Riff("WAVE", {kFmt, kData, List("LIST", "INFO", items)}); }

Bytes ItemChunks(const Items& items) {
  Bytes out;
  for (const auto& [id, text] : items) {
    const Bytes chunk = Chunk(id, ZText(text));
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

const Values* ValuesOf(const TagList& tags, const std::string& key) {
  for (const TagEntry& e : tags) {
    if (e.key == key) return &e.values;
  }
  return nullptr;
}

// Entries by key: a read gives them in file order, a host's list in its own.
std::map<std::string, Values> ByKey(const TagList& tags) {
  std::map<std::string, Values> out;
  for (const TagEntry& e : tags) out[e.key] = e.values;
  return out;
}

void SetNative(AudioInformation2& o, const std::string& key, const Values& values) {
  TagList tags = o.NativeTags();
  std::erase_if(tags, [&](const TagEntry& e) { return e.key == key; });
  if (!values.empty()) tags.push_back({key, values});
  ASSERT_EQ(o.SetNativeTags(tags), S_OK);
}

struct KeyCase {
  const char* name;
  std::function<void(AudioInformation2&)> change;
  std::vector<Bytes> expected;  // the INFO items after the save
};

class WaveInfoTags : public ::testing::TestWithParam<KeyCase> {
 protected:
  TempDir dir_;
};

const Items kArtistNote = {{"IART", "Artist"}, {"ICMT", "Note"}};

// The file: IART, ICMT (fields), IENG and the odd ISBJ (not fields).
std::vector<Bytes> Original() { return {ItemChunks(kArtistNote), Chunk("IENG", ZText("Eng")), kOddSubject}; }

const KeyCase kKeyCases[] = {
    {"ChangedKeyInPlace", [](AudioInformation2& o) { SetNative(o, "IENG", {"Engineer 2"}); },
     {ItemChunks(kArtistNote), Chunk("IENG", ZText("Engineer 2")), kOddSubject}},
    {"NewKeyAtTheEnd", [](AudioInformation2& o) { SetNative(o, "ITCH", {"Tech"}); },
     {ItemChunks(kArtistNote), Chunk("IENG", ZText("Eng")), kOddSubject, Chunk("ITCH", ZText("Tech"))}},
    {"RemovedKey", [](AudioInformation2& o) { SetNative(o, "IENG", {}); }, {ItemChunks(kArtistNote), kOddSubject}},
    {"SeveralValuesAsSeveralItems", [](AudioInformation2& o) { SetNative(o, "IKEY", {"a", "b"}); },
     {ItemChunks(kArtistNote), Chunk("IENG", ZText("Eng")), kOddSubject, Chunk("IKEY", ZText("a")),
      Chunk("IKEY", ZText("b"))}},
    {"IdWithASpace", [](AudioInformation2& o) { SetNative(o, "IAS ", {"Odd size"}); },
     {ItemChunks(kArtistNote), Chunk("IENG", ZText("Eng")), kOddSubject, Chunk("IAS ", ZText("Odd size"))}},
    {"FieldKeyThroughTheUnifiedName",
     [](AudioInformation2& o) {
       TagList tags = o.Tags();
       tags.push_back({"COPYRIGHT", {"(c) Me"}});
       ASSERT_EQ(o.SetTags(tags), S_OK);
     },
     {ItemChunks({{"IART", "Artist"}, {"ICMT", "Note"}, {"ICOP", "(c) Me"}}), Chunk("IENG", ZText("Eng")),
      kOddSubject}},
    {"TextBeyondTheCodePageAsUtf8", [](AudioInformation2& o) { SetNative(o, "IENG", {"\xE2\x82\xAC \xE6\x97\xA5"}); },
     {ItemChunks(kArtistNote), Chunk("IENG", ZText("\xE2\x82\xAC \xE6\x97\xA5")), kOddSubject}},
};

TEST_P(WaveInfoTags, OnlyTheChangedKeysItemsAreRewritten) {
  const std::string path = dir_.File("info.wav");
  WriteBytes(path, Wave(Original()));
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  ASSERT_EQ(o.NativeTagKind(), "RIFF INFO");
  ASSERT_NE(ValuesOf(o.NativeTags(), "ISBJ"), nullptr);
  GetParam().change(o);
  const TagList wanted = o.NativeTags();
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), Wave(GetParam().expected));

  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.NativeTagKind(), "RIFF INFO");
  EXPECT_EQ(ByKey(again.NativeTags()), ByKey(wanted));
  // A second save writes nothing, nor does a save of the new read.
  ExpectSavesWriteNothing(path, {&o, &again});
}

INSTANTIATE_TEST_SUITE_P(Keys, WaveInfoTags, ::testing::ValuesIn(kKeyCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WaveInfoTagsNoChange, ASaveThatChangesNothingWritesNothing) {
  TempDir dir;
  const std::string path = dir.File("same.wav");
  WriteBytes(path, Wave(Original()));
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  ASSERT_EQ(o.SetNativeTags(o.NativeTags()), S_OK);
  ASSERT_EQ(o.SetTags(o.Tags()), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), Wave(Original()));
}

TEST(WaveInfoTagsRead, AnEmptyItemLeavesAnEarlierItemsText) {
  TempDir dir;
  const std::string path = dir.File("empty-item.wav");
  WriteBytes(path, Wave({Chunk("IART", ZText("A")), Chunk("IART", ZText("")), Chunk("ICRD", ZText("1999")),
                         Chunk("ICRD", ZText("")), Chunk("ICMT", ZText("")), Chunk("ICMT", ZText("B"))}));
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  // The info properties are their names' first values, as the entries hold them.
  EXPECT_EQ(o.infoArtist(), std::u16string(u"A"));
  EXPECT_EQ(o.infoYear(), 1999);
  EXPECT_EQ(o.infoComments(), std::u16string(u"B"));
  EXPECT_EQ(ByKey(o.NativeTags()), (std::map<std::string, Values>{{"IART", {"A"}}, {"ICRD", {"1999"}}, {"ICMT", {"B"}}}));
}

TEST(WaveInfoTagsRead, TheTagMapTakesAtMost4096Items) {
  TempDir dir;
  const std::string path = dir.File("many.wav");
  std::vector<Bytes> items;
  for (int i = 0; i < 5000; ++i) {
    const char id[] = {'I', static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                       static_cast<char>('A' + i / 676), 0};
    items.push_back(Chunk(id, ZText("v")));
  }
  items.push_back(Chunk("IART", ZText("Artist")));
  WriteBytes(path, Wave(items));
  AudioInformation2 o;
  o.put_DiagnosticsEnabled(true);
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  std::size_t values = 0;
  for (const TagEntry& e : o.NativeTags()) values += e.values.size();
  EXPECT_EQ(values, 4096u);
  EXPECT_EQ(o.infoArtist(), std::u16string(u"Artist"));  // the fields are still read
  bool noted = false;
  for (const Finding& f : o.Findings()) noted = noted || f.code == "info-items-limited";
  EXPECT_TRUE(noted);
}

// Keys written by ours, read by ffprobe (its names for the keys it knows,
// the ID for others; it takes INFO text as UTF-8) and exiftool (its tag
// names; it takes INFO text as Latin-1, as the code page writes it).
struct PeerCase {
  const char* key;
  const char* value;
  const char* ffprobeKey;    // null: ffprobe can't read the text
  const char* exiftoolName;  // null: exiftool can't read the text
};
const PeerCase kPeerCases[] = {
    {"IENG", "An engineer", "IENG", "Engineer"},
    {"ITCH", "A technician", "encoded_by", "Technician"},
    {"ISBJ", "A subject", "ISBJ", "Subject"},
    {"ILNG", "English", "language", "Language"},
    {"ICOP", "(c) Someone", "copyright", "Copyright"},
    {"IART", "\xC3\x89milie", nullptr, "Artist"},           // in the code page
    {"ICMS", "\xE6\x97\xA5\xE6\x9C\xAC", "ICMS", nullptr},  // beyond it: UTF-8
};

TEST(WaveInfoTagsPeers, KeysWrittenByOursReadByFfprobeAndExiftool) {
  if (!HaveTool("ffprobe") || !HaveTool("exiftool")) GTEST_SKIP() << "ffprobe and exiftool are needed";
  TempDir dir;
  const std::string path = dir.File("peer.wav");
  WriteBytes(path, Riff("WAVE", {kFmt, kData}));
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  TagList native;
  for (const PeerCase& c : kPeerCases) native.push_back({c.key, {c.value}});
  ASSERT_EQ(o.SetNativeTags(native), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  const std::map<std::string, std::string> exif =
      KeyValues(RunCommand("exiftool -q -args -G0 -RIFF:all " + ShellQuote(path)));
  for (const PeerCase& c : kPeerCases) {
    if (c.ffprobeKey) {
      EXPECT_EQ(FfprobeEntry(path, std::string("tags:") + c.ffprobeKey), c.value) << c.key;
    }
    if (c.exiftoolName) {
      const auto found = exif.find(std::string("-RIFF:") + c.exiftoolName);
      EXPECT_EQ(found == exif.end() ? std::string() : found->second, c.value) << c.key;
    }
  }
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ByKey(again.NativeTags()), ByKey(native));
}

// ffmpeg's INFO items (it maps its metadata keys to INFO IDs) read by ours.
TEST(WaveInfoTagsPeers, FfmpegsItemsAreReadUnderTheirIds) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
  TempDir dir;
  const std::string path = dir.File("ffmpeg.wav");
  int status = -1;
  RunCommand("ffmpeg -v error -y -f lavfi -i 'sine=f=440:d=0.2' -metadata IENG=Eng -metadata encoded_by=Tech "
             "-metadata copyright=Me " + ShellQuote(path), &status);
  ASSERT_EQ(status, 0);
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  const TagList native = o.NativeTags();
  ASSERT_NE(ValuesOf(native, "IENG"), nullptr);
  EXPECT_EQ(*ValuesOf(native, "IENG"), Values{"Eng"});
  ASSERT_NE(ValuesOf(native, "ITCH"), nullptr);
  EXPECT_EQ(*ValuesOf(native, "ITCH"), Values{"Tech"});
  ASSERT_NE(ValuesOf(o.Tags(), "COPYRIGHT"), nullptr);
  EXPECT_EQ(*ValuesOf(o.Tags(), "COPYRIGHT"), Values{"Me"});
  SetNative(o, "ITCH", {"Other tech"});
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(FfprobeEntry(path, "tags:encoded_by"), "Other tech");
  EXPECT_EQ(FfprobeEntry(path, "tags:IENG"), "Eng");
}

}  // namespace
}  // namespace audioinfo::test
