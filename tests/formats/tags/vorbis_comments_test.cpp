// The comment header packet laid out and read back, the fields read from
// the entries, and the entries a save writes.
#include "formats/tags/vorbis_comments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/byte_builder.h"

namespace audioinfo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays the packet out by hand, independent of the builder under test: type byte 3, "vorbis", the
// vendor with its length, the entry count, each entry with its length, and a framing byte of 1.
// Lengths and count are 32-bit little-endian. With a one-byte vendor the count sits at bytes 12 to
// 15 and the first entry's length at 16 to 19, which the damage test relies on.
Bytes Packet(const std::string& vendor, const std::vector<std::string>& entries) {
  ByteBuilder b;
  b.U8(3).Text("vorbis").U32LE(static_cast<std::uint32_t>(vendor.size())).Text(vendor);
  b.U32LE(static_cast<std::uint32_t>(entries.size()));
  for (const std::string& e : entries) b.U32LE(static_cast<std::uint32_t>(e.size())).Text(e);
  return b.U8(1).Build();
}

TEST(VorbisCommentsTest, PacketRoundTripsWithAndWithoutPadding) {
  // Entries are raw strings, so an empty one and ones without a usable key must survive too. The
  // explicit length 5 keeps the zero byte and the "b" behind it, which a plain literal would lose.
  VorbisComments comments{"vendor", {"TITLE=x", "", "=empty key", "NOEQUALS", std::string("Z=a\0b", 5)}};
  std::optional<Bytes> built = BuildVorbisCommentPacket(comments);
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, Packet("vendor", comments.entries));
  EXPECT_EQ(built->size(), VorbisCommentPacketSize(comments));
  Diagnostics diagnostics;
  // Padding makes the packet longer by exactly that many bytes, and reading it back must give the
  // same vendor and entries whatever the amount.
  for (std::size_t padding : {0u, 1u, 700u}) {
    Bytes padded = *BuildVorbisCommentPacket(comments, padding);
    ASSERT_EQ(padded.size(), built->size() + padding);
    std::optional<VorbisComments> back = ParseVorbisCommentPacket(padded, diagnostics);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->vendor, "vendor");
    EXPECT_EQ(back->entries, comments.entries);
  }
}

TEST(VorbisCommentsTest, BadPacketsAreRefusedAndNoted) {
  Bytes good = Packet("v", {"A=1"});
  // Overwrites the little-endian entry count in a copy. The fixed positions hold only while the
  // vendor is one byte long.
  auto withCount = [&](std::uint32_t count) {
    Bytes p = good;
    p[12] = static_cast<std::uint8_t>(count);
    p[13] = static_cast<std::uint8_t>(count >> 8);
    p[14] = static_cast<std::uint8_t>(count >> 16);
    p[15] = static_cast<std::uint8_t>(count >> 24);
    return p;
  };
  Bytes noFraming = Packet("v", {"A=1"});
  // The length stays the same and only the framing byte turns from 1 to 0, so this differs from
  // the case cut before it.
  noFraming.pop_back();
  noFraming.push_back(0);
  Bytes longEntry = good;
  // The low byte of the first entry's length: 200 bytes are claimed in a packet of 24.
  longEntry[16] = 200;
  Bytes longVendor = good;
  // The low byte of the vendor length, which becomes 255.
  longVendor[7] = 0xFF;
  Bytes wrongType = good;
  wrongType[0] = 1;
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"type only", {3}},
      {"wrong type", wrongType},
      {"count beyond the packet", withCount(0xFFFFFFFFu)},
      {"count one more", withCount(2)},
      {"entry beyond the packet", longEntry},
      {"vendor beyond the packet", longVendor},
      {"no framing bit", noFraming},
      {"cut before framing", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 1))},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    Diagnostics diagnostics;
    diagnostics.Enable(true);
    EXPECT_FALSE(ParseVorbisCommentPacket(bytes, diagnostics, 58));
  }
  Diagnostics diagnostics;
  diagnostics.Enable(true);
  // A hostile count must end in one finding, not one for each missing entry. Its offset is the 58
  // passed in, not a position inside the packet.
  ParseVorbisCommentPacket(withCount(0xFFFFFFFFu), diagnostics, 58);
  ASSERT_EQ(diagnostics.findings().size(), 1u);
  EXPECT_EQ(diagnostics.findings()[0].code, "vorbis-comments-overrun");
  EXPECT_EQ(diagnostics.findings()[0].offset, 58);
}

TEST(VorbisCommentsTest, TextIsUtf8WhenValidElseCodePage) {
  EXPECT_EQ(VorbisCommentText("Caf\xC3\xA9"), u"Caf\u00E9");
  EXPECT_EQ(VorbisCommentText("Caf\xE9"), u"Caf\u00E9");
  EXPECT_EQ(VorbisCommentText(std::string_view("ab\0cd", 5)), u"ab");
  // The text ends at the zero, and the stray FF behind it must not count against the UTF-8 before
  // it. Judged as a whole, the bytes would be invalid and C3 A9 would come out as two characters.
  EXPECT_EQ(VorbisCommentText(std::string_view("\xC3\xA9\0\xFF", 4)), u"\u00E9");
}

std::vector<std::string> Merge(const std::vector<std::string>& old, const AudioState& state) {
  return MergeVorbisComments(old, state);
}

// The state as the reader leaves it for these entries.
void ReadInto(const std::vector<std::string>& entries, AudioState& state) {
  // The views point into the caller's strings and are needed just for this call.
  std::vector<std::string_view> views(entries.begin(), entries.end());
  ReadVorbisCommentFields(views, state);
}

TEST(VorbisCommentsTest, UntouchedFieldsKeepTheirEntriesExactly) {
  const std::vector<std::string> old = {
      "TITLE=Song",         "ARTIST=First",           "artist=Second",      "date=2004-05-01",
      "tracknumber=2/9",    "METADATA_BLOCK_PICTURE=AAAA", "REPLAYGAIN_TRACK_GAIN=-6.5 dB",
      "MUSICBRAINZ_TRACKID=abc", "ALBUMARTIST=Various", "DISCNUMBER=1/2", "TITLE=Second title",
      "Genre=Rock",         "NOEQUALS",               "Z=zeta"};
  AudioState state;
  // Reading first matters: the merge sees only the old entries and the state, so a field counts as
  // unchanged when the state still holds what those entries read as.
  ReadInto(old, state);
  EXPECT_EQ(state.infoYear, 2004);
  EXPECT_EQ(state.infoTrack, 2);
  EXPECT_EQ(state.infoArtist, u"First");
  // Nothing changed: every entry as it was, where it was.
  EXPECT_EQ(Merge(old, state), old);

  // A changed field's first entry takes the new value in its place and key spelling; its repeats go.
  state.infoTitle = u"New \u65E5\u672C";
  state.infoYear = 2005;
  // "TITLE=Second title" goes with the changed title, while both artist entries stay because the
  // artist did not change. The new year replaces the whole date, month and day included, under its
  // lowercase key.
  EXPECT_EQ(Merge(old, state),
            (std::vector<std::string>{"TITLE=New \xE6\x97\xA5\xE6\x9C\xAC", "ARTIST=First", "artist=Second",
                                      "date=2005", "tracknumber=2/9", "METADATA_BLOCK_PICTURE=AAAA",
                                      "REPLAYGAIN_TRACK_GAIN=-6.5 dB", "MUSICBRAINZ_TRACKID=abc", "ALBUMARTIST=Various",
                                      "DISCNUMBER=1/2", "Genre=Rock", "NOEQUALS", "Z=zeta"}));
}

// The change is a plain function pointer, so the lambdas in the table can't capture anything.
struct MergeCase {
  const char* name;
  std::vector<std::string> old;
  void (*change)(AudioState&);
  std::vector<std::string> expected;
};

TEST(VorbisCommentsTest, ChangedFieldsAreRewrittenWhereTheyStood) {
  // A track entry such as "3/12" holds two numbers: setting 7 gives "7/12", and setting 0 drops
  // the entry with its total. A field without an entry is appended under the writer's own key
  // spelling, such as "Composer".
  const MergeCase cases[] = {
      {"cleared text removes its entries", {"ARTIST=a", "ARTIST=b", "X=1"},
       [](AudioState& s) { s.infoArtist = u""; }, {"X=1"}},
      {"year 0 removes the date", {"DATE=1999-01-01"}, [](AudioState& s) { s.infoYear = 0; }, {}},
      {"track changed keeps the total", {"TRACKNUMBER=3/12", "TRACKTOTAL=12"}, [](AudioState& s) { s.infoTrack = 7; },
       {"TRACKNUMBER=7/12", "TRACKTOTAL=12"}},
      {"track without a total", {"tracknumber=3"}, [](AudioState& s) { s.infoTrack = 4; }, {"tracknumber=4"}},
      {"track 0 removes the number", {"TRACKNUMBER=3/12"}, [](AudioState& s) { s.infoTrack = 0; }, {}},
      {"new field goes last", {"X=1"}, [](AudioState& s) { s.infoComposer = u"C"; }, {"X=1", "Composer=C"}},
      {"changed one in the middle stays there", {"A=1", "ARTIST=old", "B=2"},
       [](AudioState& s) { s.infoArtist = u"new"; }, {"A=1", "ARTIST=new", "B=2"}},
      {"not UTF-8 but unchanged", {"TITLE=Caf\xE9"}, [](AudioState&) {}, {"TITLE=Caf\xE9"}},
      {"not UTF-8 and changed", {"TITLE=Caf\xE9"}, [](AudioState& s) { s.infoTitle = u"Caf\u00E9!"; },
       {"TITLE=Caf\xC3\xA9!"}},
      {"empty value stays", {"TITLE="}, [](AudioState&) {}, {"TITLE="}},
      {"the text up to a zero", {}, [](AudioState& s) { s.infoTitle = std::u16string(u"ab\0cd", 5); }, {"Title=ab"}},
      {"a key that only starts like one", {"TITLES=x"}, [](AudioState& s) { s.infoTitle = u"t"; },
       {"TITLES=x", "Title=t"}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, since reading can leave earlier values standing, as the genre
    // test below shows.
    AudioState state;
    ReadInto(c.old, state);
    c.change(state);
    EXPECT_EQ(Merge(c.old, state), c.expected);
  }
}

TEST(VorbisCommentsTest, GenreTextFromAnEarlierFileIsWritten) {
  AudioState state;
  // Set before the read: with no genre entry to replace it, the text stays in the state and the
  // merge then writes it as a new entry.
  state.infoGenreS = u"Earlier";
  ReadInto({}, state);
  EXPECT_EQ(Merge({}, state), std::vector<std::string>{"Genre=Earlier"});
}

}  // namespace
}  // namespace audioinfo::test
