// Monkey's Audio files built from the header layouts (old and descriptor
// versions; Debian has no encoder): the properties, the tags at the end and
// their saves (the APEv2 tag's other items kept, ID3v1 updated and never
// added, no write for no change), ffprobe's view of the same files, and
// damaged files.
#include <gtest/gtest.h>

#include <memory>

#include <map>
#include <sstream>

#include "audioinfo/audio_information.h"
#include "support/ape_builder.h"
#include "support/id3_builder.h"
#include "support/lossless_builder.h"
#include "support/damaged_files.h"
#include "support/peer_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Pairs a header with the length it must give, worked out by hand in the table and not by the
// builder.
struct HeaderCase {
  const char* name;
  MonkeyLayout layout;
  std::int64_t blocks;  // per channel
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// Builds a layout of two frames, the last with 500 blocks, so the expected length is one full
// frame plus 500. The rate and the remaining fields keep their defaults.
MonkeyLayout Old(std::uint16_t version, std::uint16_t level, std::uint16_t bits, std::uint16_t channels) {
  MonkeyLayout m;
  m.version = version;
  m.compressionLevel = level;
  m.bits = bits;
  m.channels = channels;
  m.totalFrames = 2;
  m.finalFrameBlocks = 500;
  return m;
}

// The length is (frames - 1) * blocks per frame + the last frame's blocks. With a single frame
// only the last part counts, hence 7000, and no frames must give 0 and not a negative length. The
// full frame differs among the old versions: 9216 blocks in the 3800 row, 73728 in those for 3850
// and 3920, and four times that for 3970. The braces give channels before bits, while Old takes
// bits first.
const HeaderCase kHeaders[] = {
    {"v3990_normal", MonkeyLayout{}, 2 * 73728 + 1000},
    {"v3990_mono_24", MonkeyLayout{3990, 4000, 1, 24, 48000, 73728 * 4, 1, 7000, 3000}, 7000},
    {"v3980_no_frames", MonkeyLayout{3980, 1000, 2, 16, 44100, 73728, 0, 0, 100}, 0},
    {"v3970_high", Old(3970, 3000, 16, 2), 73728 * 4 + 500},
    {"v3920_8bit", Old(3920, 2000, 8, 1), 73728 + 500},
    {"v3850_extra_high", Old(3850, 4000, 24, 2), 73728 + 500},
    {"v3800_fast", Old(3800, 1000, 16, 2), 9216 + 500},
};

class MonkeyHeaders : public ::testing::TestWithParam<HeaderCase> {
 protected:
  // Sets path_ as well as returning it, so a test must call this before it uses path_.
  std::string Make() {
    path_ = dir_.File(std::string(GetParam().name) + ".ape");
    WriteBytes(path_, MonkeyStream(GetParam().layout));
    return path_;
  }
  TempDir dir_;
  std::string path_;
};

TEST_P(MonkeyHeaders, ReadsRateChannelsBitsAndLength) {
  const HeaderCase& c = GetParam();
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(Make())), S_OK);
  EXPECT_EQ(object.Type(), FileTypeApe);
  EXPECT_EQ(object.Frequency(), static_cast<std::int32_t>(c.layout.rate));
  EXPECT_EQ(object.Channels(), c.layout.channels);
  EXPECT_EQ(object.BitsPerSample(), c.layout.bits);
  EXPECT_EQ(object.Samples(), c.blocks);
  // Rounds to the nearest millisecond: 7000 blocks at 48000 Hz are 145.83 ms, and (7000000 +
  // 24000) / 48000 gives 146.
  EXPECT_EQ(object.Duration(), (c.blocks * 1000 + c.layout.rate / 2) / c.layout.rate);
  VariantBool yes = 0;
  ASSERT_EQ(object.IsAudioFile(HostName(path_), yes), S_OK);
  EXPECT_EQ(yes, kTrue);
}

// Checks the built headers against an independent reader, so a mistake shared by the builder and
// the library would show. duration_ts counts blocks per channel here, the same unit as Samples().
TEST_P(MonkeyHeaders, FfprobeAgrees) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe (ffmpeg) is not installed";
  const HeaderCase& c = GetParam();
  if (c.blocks == 0) GTEST_SKIP() << "ffprobe takes no stream of no frames";
  int status = -1;
  const std::string out = RunCommand("ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts "
                                     "-of default=nw=1 '" + Make() + "'", &status);
  ASSERT_EQ(status, 0) << out;
  auto kv = KeyValues(out);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(kv["sample_rate"], std::to_string(object.Frequency()));
  EXPECT_EQ(kv["channels"], std::to_string(object.Channels()));
  EXPECT_EQ(kv["duration_ts"], std::to_string(object.Samples()));
}

INSTANTIATE_TEST_SUITE_P(Versions, MonkeyHeaders, ::testing::ValuesIn(kHeaders),
                         [](const auto& p) { return std::string(p.param.name); });

// Takes the first part by value, so the caller's bytes stay unchanged and calls can be nested to
// put a stream, an APE tag and an ID3v1 block in file order.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ID3v1 is a fixed block of 128 bytes: the title starts at byte 3 and has 30 bytes, the track is
// byte 126 and the genre byte 127. The title is copied without a length check, so it must fit its
// field. A track of 0 means none.
Bytes Id3v1(const std::string& title, std::uint8_t track) {
  Bytes block(128, 0);
  std::copy_n("TAG", 3, block.begin());
  std::copy(title.begin(), title.end(), block.begin() + 3);
  block[126] = track;
  block[127] = 17;
  return block;
}

// Works on one file per test: Make writes and reads it, the test changes fields on object_, and
// Save writes them back. Expected files are put together with the same builders, so whole files
// can be compared.
class MonkeyTags : public ::testing::Test {
 protected:
  // Stops unless the file is recognised as Monkey's Audio, so a test on a damaged tag still proves
  // that the stream itself was read.
  void Make(const Bytes& bytes) {
    path_ = dir_.File("song.ape");
    original_ = bytes;
    WriteBytes(path_, bytes);
    ASSERT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
    ASSERT_EQ(object_.Type(), FileTypeApe);
  }
  void Save() { ASSERT_EQ(object_.SaveAudioInformation(HostName(path_)), S_OK); }
  std::unique_ptr<AudioInformation2> Reread() {
    auto again = std::make_unique<AudioInformation2>();
    EXPECT_EQ(again->GetAudioInformation(HostName(path_)), S_OK);
    return again;
  }
  TempDir dir_;
  std::string path_;
  Bytes original_;
  AudioInformation2 object_;
};

// Both tags carry a title and a track, and the APE values must win. Of "3/9" only the 3 is the
// track number.
TEST_F(MonkeyTags, ReadsApeItemsBeforeId3v1) {
  const Bytes tag = ApeTagBytes({{ApeText("Title", "Ünïcode 題名"), ApeText("Artist", "A"), ApeText("Track", "3/9"),
                                  ApeText("Year", "2004"), ApeBinary("Cover Art (Front)", Bytes(300, 9))}});
  Make(Cat(Cat(MonkeyStream({}), tag), Id3v1("v1 title", 1)));
  EXPECT_EQ(*object_.infoTitle(), u"Ünïcode 題名");
  EXPECT_EQ(object_.infoTrack(), 3);
  EXPECT_EQ(object_.infoYear(), 2004);
  EXPECT_EQ(object_.Size(), 4000);
}

// The two titles differ on purpose: reading them must not count as a change, and a save must not
// bring the ID3v1 block into line by itself.
TEST_F(MonkeyTags, NoChangeWritesNothing) {
  const Bytes tag = ApeTagBytes({{ApeText("Genre", "Rock"), ApeText("Title", "T"), ApeText("Custom", "x")}});
  Make(Cat(Cat(MonkeyStream({}), tag), Id3v1("out of step", 2)));
  Save();
  EXPECT_EQ(ReadBytes(path_), original_);
}

// The title sits between two other items, so an item that is dropped, moved or rewritten at the
// end breaks the comparison. The ID3v1 block already exists and therefore has to take the new
// title too.
TEST_F(MonkeyTags, AChangeKeepsOtherItemsAndTheirOrderAndUpdatesId3v1) {
  const Bytes cover(500, 7);
  Make(Cat(Cat(MonkeyStream({}), ApeTagBytes({{ApeText("Custom", "keep"), ApeText("Title", "Old"),
                                                 ApeBinary("Cover Art (Front)", cover)}})),
           Id3v1("Old", 0)));
  object_.put_infoTitle(u"New");
  Save();
  const Bytes expected = Cat(Cat(MonkeyStream({}), ApeTagBytes({{ApeText("Custom", "keep"), ApeText("Title", "New"),
                                                                  ApeBinary("Cover Art (Front)", cover)}})),
                             Id3v1("New", 0));
  EXPECT_EQ(ReadBytes(path_), expected);
}

TEST_F(MonkeyTags, AFileWithoutTagsGetsAnApeTag) {
  Make(MonkeyStream({}));
  object_.put_infoArtist(u"Ärtist");
  object_.put_infoComposer(u"Comp");
  Save();
  const Bytes now = ReadBytes(path_);
  // The original stream must still be the start of the file, since the new tag goes behind it.
  EXPECT_EQ(Bytes(now.begin(), now.begin() + static_cast<long>(original_.size())), original_);
  auto again = Reread();
  EXPECT_EQ(*again->infoArtist(), u"Ärtist");
  EXPECT_EQ(*again->infoComposer(), u"Comp");
}

// "Other" fits the 30 bytes of the title field, so no APE tag is added. The second title has 45
// characters and must come back whole, which the ID3v1 field alone could not give.
TEST_F(MonkeyTags, Id3v1AloneStaysAloneWhileItHoldsTheFields) {
  Make(Cat(MonkeyStream({}), Id3v1("Short", 0)));
  object_.put_infoTitle(u"Other");
  Save();
  EXPECT_EQ(ReadBytes(path_), Cat(MonkeyStream({}), Id3v1("Other", 0)));
  auto again = Reread();
  again->put_infoTitle(u"A title longer than the thirty bytes of ID3v1");
  ASSERT_EQ(again->SaveAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(*Reread()->infoTitle(), u"A title longer than the thirty bytes of ID3v1");
}

// The tag claims 40 items but holds one. The audio is still read, yet the save has to fail, as
// rewriting a tag that cannot be read completely could lose items.
TEST_F(MonkeyTags, ADamagedApeTagIsNotRewritten) {
  ApeTagLayout damaged{{ApeText("Title", "T")}};
  damaged.countOverride = 40;
  Make(Cat(MonkeyStream({}), ApeTagBytes(damaged)));
  object_.put_infoTitle(u"X");
  EXPECT_NE(object_.SaveAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(ReadBytes(path_), original_);
}

// One header is cut after 30 bytes and one after its 4-byte signature. The others are complete but
// carry a value that must be refused: a rate of 0, version 5000, or a last frame one block longer
// than a full frame.
TEST(MonkeyDamaged, CutOrWrongHeadersAreNotAudio) {
  const Bytes whole = MonkeyStream({});
  MonkeyLayout noRate;
  noRate.rate = 0;
  MonkeyLayout tooNew;
  tooNew.version = 5000;
  MonkeyLayout badFrames;
  badFrames.finalFrameBlocks = badFrames.blocksPerFrame + 1;
  const Bytes cases[] = {Bytes(whole.begin(), whole.begin() + 30), MonkeyStream(noRate), MonkeyStream(tooNew),
                         MonkeyStream(badFrames), Bytes(whole.begin(), whole.begin() + 4)};
  for (const Bytes& bytes : cases) ExpectNotAudioAndNotWritten("bad.ape", bytes);
}

}  // namespace
}  // namespace audioinfo::test
