// AIFF and AIFF-C files built byte by byte: what a read gives (the 80-bit
// rate, AIFF-C's compression, the text chunks, the markers), what a save
// changes (only the changed fields' chunks; nothing for no change; every
// other chunk kept), and damaged files (a clear finding, no write).
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <tuple>

#include "audioinfo/audio_information.h"
#include "formats/aiff/aiff_layout.h"
#include "support/aiff_builder.h"
#include "support/byte_builder.h"
#include "support/damaged_files.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// The bare characters without a count or a closing zero, which is how the text chunks hold them.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The frames are counted per channel, so 4410 of them at 44100 Hz last 100 ms whatever the number
// of channels.
struct RateCase {
  std::uint32_t rate;
  std::uint16_t channels, bits;
  std::uint32_t frames;
};

class AiffRates : public ::testing::TestWithParam<RateCase> {};

// Writes a file with the given common chunk and checks each property against the parameters, so a
// new case needs only a new row.
TEST_P(AiffRates, ReadsTheCommonChunk) {
  const RateCase& c = GetParam();
  TempDir dir;
  AiffFileLayout layout;
  // The order is channels, frames, bits, rate, then the compression and its name, which stay empty
  // for plain AIFF. It differs from the order in RateCase.
  layout.comm = {c.channels, c.frames, c.bits, c.rate, "", ""};
  const std::string path = dir.File("tone.aiff");
  WriteBytes(path, AiffFile(layout));
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object.Type(), FileTypeAiff);
  EXPECT_EQ(object.Frequency(), static_cast<std::int32_t>(c.rate));
  EXPECT_EQ(object.Channels(), c.channels);
  EXPECT_EQ(object.BitsPerSample(), c.bits);
  EXPECT_EQ(object.Samples(), static_cast<std::int32_t>(c.frames));
  // Half the rate is added before dividing, which rounds to the nearest millisecond: 3 frames at
  // 11025 Hz give (3000 + 5512) / 11025 = 0. The product is formed in 64 bits so that a large
  // frame count cannot wrap.
  EXPECT_EQ(object.Duration(), static_cast<std::int32_t>((std::uint64_t{c.frames} * 1000 + c.rate / 2) / c.rate));
  // No sample frames: no rate of bits either.
  EXPECT_EQ(object.Bitrate(), c.frames == 0 ? 0 : static_cast<std::int32_t>(c.rate * c.channels * ((c.bits + 7u) / 8u) * 8));
  EXPECT_EQ(object.FormatTag(), 1);
}

// The row with 0 frames takes the branch where the bit rate is zero, and the one with 3 frames has
// a length that rounds down to 0 ms.
INSTANTIATE_TEST_SUITE_P(Common, AiffRates,
                         ::testing::Values(RateCase{44100, 2, 16, 4410}, RateCase{48000, 1, 24, 4800},
                                           RateCase{8000, 1, 8, 800}, RateCase{96000, 6, 32, 960},
                                           RateCase{22050, 2, 16, 0}, RateCase{11025, 1, 16, 3}));

// The result 0 stands for a rate that cannot be used, so infinity, a negative number and a true
// zero all end up the same.
TEST(AiffExtended, DecodesRatesAndRefusesNonsense) {
  for (std::uint32_t rate : {1u, 8000u, 44100u, 192000u, 2822400u}) {
    EXPECT_DOUBLE_EQ(ExtendedToDouble(ExtendedRate(rate)), rate) << rate;
  }
  // An exponent with all bits set and a mantissa of only the top bit is infinity in the 80-bit
  // format.
  Bytes infinite = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  Bytes negative = ExtendedRate(44100);
  // The top bit of the first byte is the sign, so this is -44100 with nothing else changed.
  negative[0] |= 0x80;
  EXPECT_EQ(ExtendedToDouble(infinite), 0);
  EXPECT_EQ(ExtendedToDouble(negative), 0);
  EXPECT_EQ(ExtendedToDouble(Bytes(10, 0)), 0);
}

// The rate, bits and channels in the expected text are the layout's defaults; only the compression
// and its name are set here. The format tag stays 1, as for plain AIFF, since sowt is PCM with its
// bytes swapped.
TEST(AiffRead, AifcNamesItsCompression) {
  TempDir dir;
  AiffFileLayout layout;
  layout.aifc = true;
  layout.comm.compression = "sowt";
  layout.comm.compressionName = "little-endian";
  const std::string path = dir.File("tone.aifc");
  WriteBytes(path, AiffFile(layout));
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object.Type(), FileTypeAiff);
  EXPECT_EQ(object.FormatTag(), 1);
  EXPECT_EQ(*object.FormatString(), u"AIFF-C sowt (little-endian); 44100 Hz; 16 bit; 2 channels");
}

TEST(AiffRead, TextChunksAndMarkers) {
  TempDir dir;
  AiffFileLayout layout;
  // NAME has 9 bytes and ANNO has 3. IFF pads odd chunks to an even length, so the chunks after
  // them are found only when the pad byte is stepped over. The space in "(c) " belongs to the
  // four-character id.
  layout.before = {{"NAME", Text("The Title")}, {"AUTH", Text("Some One")}, {"(c) ", Text("2001 Label")},
                   {"ANNO", Text("odd")}, {"MARK", AiffMarkers({{1, 100, "Intro"}, {2, 3000, "Out"}})}};
  const std::string path = dir.File("text.aif");
  WriteBytes(path, AiffFile(layout));
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(*object.infoTitle(), u"The Title");
  EXPECT_EQ(*object.infoArtist(), u"Some One");
  EXPECT_EQ(*object.infoCopyright(), u"2001 Label");
  EXPECT_EQ(*object.infoComments(), u"odd");
  ASSERT_EQ(object.cueCount(), 2);
  // Cues are numbered from 1, and cuePosition and cueLabel answer for the one selected here.
  object.put_cueNum(1);
  EXPECT_EQ(object.cuePosition(), 100);
  EXPECT_EQ(*object.cueLabel(), u"Intro");
  object.put_cueNum(2);
  EXPECT_EQ(object.cuePosition(), 3000);
  EXPECT_EQ(*object.cueLabel(), u"Out");
}

struct DamageCase {
  const char* name;
  Bytes bytes;
};
// gtest finds this by the argument's type and prints the name in place of the struct's bytes. It
// has to stay in the same namespace as DamageCase.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// The two cuts follow the IFF layout: 12 bytes are the form's id, size and type with no chunk
// after them, and 24 bytes add one 8-byte chunk header and 4 bytes of its body.
std::vector<DamageCase> DamageCases() {
  AiffFileLayout good;
  const Bytes whole = AiffFile(good);
  Bytes noComm = IffForm("AIFF", {IffChunk("SSND", AiffSound(100))});
  // A COMM chunk needs 18 bytes: 2 for the channels, 4 for the frames, 2 for the bits and 10 for
  // the rate. With 10 it ends inside the rate.
  Bytes shortComm = IffForm("AIFF", {IffChunk("COMM", Bytes(10, 1)), IffChunk("SSND", AiffSound(100))});
  AiffFileLayout noRate;
  noRate.comm.rate = 0;
  AiffFileLayout noChannels;
  noChannels.comm.channels = 0;
  Bytes noSound = IffForm("AIFF", {IffChunk("COMM", AiffComm({}, false))});
  return {{"no_comm", noComm},
          {"short_comm", shortComm},
          {"rate_zero", AiffFile(noRate)},
          {"no_channels", AiffFile(noChannels)},
          {"no_sound", noSound},
          {"header_only", Bytes(whole.begin(), whole.begin() + 12)},
          {"cut_in_comm", Bytes(whole.begin(), whole.begin() + 24)}};
}

class AiffDamaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(AiffDamaged, IsNotAudioAndIsNotWritten) { ExpectNotAudioAndNotWritten("bad.aiff", GetParam().bytes); }

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, AiffDamaged, ::testing::ValuesIn(DamageCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// The length comes from the common chunk, so all 4410 frames are reported although the last 1000
// bytes are gone. Reading is allowed, but a save must fail and leave the file as it was.
TEST(AiffRead, ASoundChunkCutShortReadsButIsNotSaved) {
  TempDir dir;
  AiffFileLayout layout;
  const Bytes whole = AiffFile(layout);
  const Bytes cut(whole.begin(), whole.end() - 1000);
  const std::string path = dir.File("cut.aiff");
  WriteBytes(path, cut);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object.Type(), FileTypeAiff);
  EXPECT_EQ(object.Samples(), 4410);
  object.put_infoTitle(u"X");
  EXPECT_NE(object.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), cut);
}

// A test calls Make, changes fields on object_, calls Save, and then compares the file's bytes or
// reads it anew. The same object does the read and the save, so it knows which fields have changed
// since the read.
class AiffSave : public ::testing::Test {
 protected:
  // ASSERT_EQ cannot be used in a function that returns a value, hence EXPECT_EQ. The original
  // bytes are kept for the tests that compare against them.
  std::string Make(const AiffFileLayout& layout) {
    path_ = dir_.File("song.aiff");
    original_ = AiffFile(layout);
    WriteBytes(path_, original_);
    EXPECT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
    return path_;
  }
  void Save() { ASSERT_EQ(object_.SaveAudioInformation(HostName(path_)), S_OK); }
  // Uses a new object, so the values can only come from the file and not from what the test put
  // into object_.
  std::unique_ptr<AudioInformation2> Reread() {
    auto again = std::make_unique<AudioInformation2>();
    EXPECT_EQ(again->GetAudioInformation(HostName(path_)), S_OK);
    return again;
  }
  // Searches the whole file, so a match says that the bytes are present but not in which chunk.
  bool Contains(const Bytes& needle) {
    const Bytes now = ReadBytes(path_);
    return std::search(now.begin(), now.end(), needle.begin(), needle.end()) != now.end();
  }

  TempDir dir_;
  std::string path_;
  Bytes original_;
  AudioInformation2 object_;
};

// The marker has number 7 on purpose: writing the markers out again with numbers from 1 would show
// as a difference.
TEST_F(AiffSave, NoChangeWritesNothing) {
  AiffFileLayout layout;
  layout.before = {{"NAME", Text("T")}, {"MARK", AiffMarkers({{7, 10, "m"}})}, {"INST", Bytes(20, 1)}};
  layout.after = {{"APPL", Text("stay here")}};
  Make(layout);
  Save();
  EXPECT_EQ(ReadBytes(path_), original_);
}

// The expected file is built from the same layout with one text replaced, so order, sizes and
// padding of the other chunks are compared too.
TEST_F(AiffSave, ATitleChangeRewritesNameOnlyAndKeepsEveryOtherChunk) {
  AiffFileLayout layout;
  layout.before = {{"NAME", Text("Old")}, {"AUTH", Text("Who")}, {"COMT", Bytes(14, 2)}};
  layout.after = {{"APPL", Text("keep")}};
  Make(layout);
  object_.put_infoTitle(u"New");
  Save();
  AiffFileLayout expected = layout;
  expected.before[0].second = Text("New");
  EXPECT_EQ(ReadBytes(path_), AiffFile(expected));
}

TEST_F(AiffSave, AFieldWithoutItsChunkGoesIntoANewId3ChunkAtTheEnd) {
  Make(AiffFileLayout{});
  object_.put_infoAlbum(u"Альбом");
  object_.put_infoYear(1999);
  object_.put_infoTrack(4);
  Save();
  const Bytes now = ReadBytes(path_);
  ASSERT_GT(now.size(), original_.size());
  // The first 12 bytes are left out because the form's size in them grows with the file.
  // Everything after must stay in place, with the new chunk behind it. The size check above keeps
  // this comparison inside the new file.
  EXPECT_TRUE(std::equal(original_.begin() + 12, original_.end(), now.begin() + 12));
  EXPECT_TRUE(Contains(Text("ID3 ")));
  auto again = Reread();
  EXPECT_EQ(*again->infoAlbum(), u"Альбом");
  EXPECT_EQ(again->infoYear(), 1999);
  EXPECT_EQ(again->infoTrack(), 4);
  // Saved again without a change: the same bytes.
  ASSERT_EQ(again->SaveAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(ReadBytes(path_), now);
}

TEST_F(AiffSave, MarkersWrittenReadBackAndInstrumentKept) {
  AiffFileLayout layout;
  // INST refers to markers by number: after eight zero bytes come the loop's play mode 1, its
  // begin marker 3 and its end marker 4. Renumbering the markers on a save would make the loop
  // point elsewhere.
  layout.before = {{"MARK", AiffMarkers({{3, 50, "Loop start"}, {4, 900, "Loop end"}})},
                   {"INST", ByteBuilder().Zeros(8).U16BE(1).U16BE(3).U16BE(4).Zeros(8).Build()}};
  Make(layout);
  // Position 400 lies between 50 and 900, so the new cue becomes the second one. Its marker number
  // is 5, one above the highest in use.
  ASSERT_EQ(object_.InsertCue(400, 0, u"Verse"), S_OK);
  Save();
  auto again = Reread();
  ASSERT_EQ(again->cueCount(), 3);
  again->put_cueNum(2);
  EXPECT_EQ(again->cuePosition(), 400);
  EXPECT_EQ(*again->cueLabel(), u"Verse");
  // The loop markers keep their numbers, the new one takes the next.
  EXPECT_TRUE(Contains(AiffMarkers({{3, 50, "Loop start"}, {5, 400, "Verse"}, {4, 900, "Loop end"}})));
  EXPECT_TRUE(Contains(layout.before[1].second));
}

// The expected file is the plain layout, so the chunk's header has to go as well and the form's
// size must shrink; an empty MARK chunk would fail.
TEST_F(AiffSave, ClearingTheCuesTakesTheMarkChunkAway) {
  AiffFileLayout layout;
  layout.after = {{"MARK", AiffMarkers({{1, 5, "a"}})}};
  Make(layout);
  while (object_.cueCount() > 0) object_.DeleteCue();
  Save();
  EXPECT_EQ(ReadBytes(path_), AiffFile(AiffFileLayout{}));
}

// Setting an empty text means removal: an ANNO chunk of length zero would not match the expected
// file.
TEST_F(AiffSave, AnEmptiedTextTakesItsChunkAway) {
  AiffFileLayout layout;
  layout.after = {{"ANNO", Text("remove me")}};
  Make(layout);
  object_.put_infoComments(u"");
  Save();
  EXPECT_EQ(ReadBytes(path_), AiffFile(AiffFileLayout{}));
}

// The title grows from 1 byte to 31, which with padding is 2 to 32, so everything behind it moves
// by 30 bytes. The byte comparison covers the moved sound of 20000 frames too.
TEST_F(AiffSave, AGrownChunkBeforeTheSoundMovesTheAudioIntoANewFile) {
  AiffFileLayout layout;
  layout.comm.frames = 20000;
  layout.before = {{"NAME", Text("a")}};
  Make(layout);
  object_.put_infoTitle(u"a much longer title than before");
  Save();
  AiffFileLayout expected = layout;
  expected.before[0].second = Text("a much longer title than before");
  EXPECT_EQ(ReadBytes(path_), AiffFile(expected));
}

}  // namespace
}  // namespace audioinfo::test
