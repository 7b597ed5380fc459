// Reading FLAC files made in code: STREAMINFO's properties, the comment
// block's fields, an ID3v2 tag in front, and damaged metadata refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "audioinfo/audio_information.h"
#include "formats/flac/flac_metadata.h"
#include "support/flac_builder.h"
#include "support/id3_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

class FlacRead : public ::testing::Test {
 protected:
  // Switched on before any read, since the tests look up what a read reports.
  void SetUp() override { object_.put_DiagnosticsEnabled(true); }
  // Leaves the file at path_, so a test can go on to call IsAudioFile or measure the same file.
  HRESULT Read(const Bytes& bytes, const std::string& name = "song.flac") {
    path_ = dir_.File(name);
    WriteBytes(path_, bytes);
    return object_.GetAudioInformation(HostName(path_));
  }
  bool Found(const std::string& code) const {
    const auto& f = object_.Findings();
    return std::any_of(f.begin(), f.end(), [&](const Finding& x) { return x.code == code; });
  }

  TempDir dir_;
  std::string path_;
  AudioInformation2 object_;
};

struct PropertyCase {
  std::uint32_t rate;
  int channels, bits;
  std::uint64_t samples;
  std::int32_t duration, bitrate;
  const char* format;
};

TEST_F(FlacRead, PropertiesComeFromStreamInfoAndTheFrameBytes) {
  // The bit rate is the frame bytes over the length: 4000 bytes are 32000 bits, so 32000 for one
  // second and 64000 for half a second. One sample at 48000 Hz rounds to 0 ms. A sample count of 0
  // is how STREAMINFO says the length is unknown.
  const PropertyCase cases[] = {
      {44100, 2, 16, 44100, 1000, 32000, "FLAC 44100 Hz; Stereo; 16 bit; 32 Kbps; "},
      {96000, 1, 24, 48000, 500, 64000, "FLAC 96000 Hz; Mono; 24 bit; 64 Kbps; "},
      {48000, 6, 20, 1, 0, 0, "FLAC 48000 Hz; 6 channels; 20 bit; "},
      {8000, 2, 8, 0, 0, 0, "FLAC 8000 Hz; Stereo; 8 bit; 0 Kbps; "},
  };
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_EQ(Read(FlacFile({StreamInfoBlock(c.rate, c.channels, c.bits, c.samples)}, FlacFrames(4000))), S_OK);
    EXPECT_EQ(object_.Type(), FileTypeFlac);
    EXPECT_EQ(object_.Frequency(), static_cast<std::int32_t>(c.rate));
    EXPECT_EQ(object_.Channels(), c.channels);
    EXPECT_EQ(object_.BitsPerSample(), c.bits);
    EXPECT_EQ(object_.Samples(), static_cast<std::int32_t>(c.samples));
    EXPECT_EQ(object_.Duration(), c.duration);
    // Compares bit rate and text only for rows with a real length; the rows of 1 and 0 samples are
    // left out.
    if (c.samples > 1) {
      EXPECT_EQ(object_.Bitrate(), c.bitrate);
      EXPECT_EQ(object_.FormatString(), U16(c.format));
    }
  }
  // Refers to the last row, the one with 0 samples.
  EXPECT_TRUE(Found("flac-length-unknown"));
}

TEST_F(FlacRead, FieldsComeFromTheCommentBlockInUtf8) {
  // The literals are split after \x9C because "b" and "e" are hex digits and would be taken into
  // the escape. Differing case in "artist" and "ARTIST" does not matter, and the first one wins.
  // The opaque blocks on both sides must be stepped over.
  ASSERT_EQ(Read(FlacFile({StreamInfoBlock(), FlacOpaqueBlock(3, 36),
                           FlacCommentBlock("ref", {"TITLE=\xC3\x9C" "ber \xE6\x97\xA5", "artist=Alice", "ARTIST=Bob",
                                                    "TRACKNUMBER=3/12", "DATE=2013-08-30", "GENRE=Jazz"}),
                           FlacOpaqueBlock(6, 300), FlacPaddingBlock(100)})),
            S_OK);
  EXPECT_EQ(object_.infoTitle(), U16("\xC3\x9C" "ber \xE6\x97\xA5"));
  EXPECT_EQ(object_.infoArtist(), U16("Alice"));
  EXPECT_EQ(object_.infoTrack(), 3);
  EXPECT_EQ(object_.infoYear(), 2013);
  EXPECT_EQ(object_.infoGenreS(), U16("Jazz"));
  // Size covers the whole file, metadata included.
  EXPECT_EQ(object_.Size(), static_cast<std::int32_t>(ReadBytes(path_).size()));
}

TEST_F(FlacRead, AnId3v2TagInFrontIsSkipped) {
  // Carries a title of its own, so the check below shows that the FLAC comment is the one used.
  Bytes id3 = Id3v2TagBytes(Id3v2TextFrame("TIT2", "from id3"), 64);
  ASSERT_EQ(Read(FlacFile({StreamInfoBlock(), FlacCommentBlock("v", {"TITLE=flac"})}, FlacFrames(), id3)), S_OK);
  EXPECT_EQ(object_.Type(), FileTypeFlac);
  EXPECT_EQ(object_.Frequency(), 44100);
  EXPECT_EQ(object_.infoTitle(), U16("flac"));
  // Starts as the opposite of the expected answer, so the call has to set it.
  VariantBool yes = kFalse;
  EXPECT_EQ(object_.IsAudioFile(HostName(path_), yes), S_OK);
  EXPECT_EQ(yes, kTrue);
  EXPECT_EQ(object_.Type(), FileTypeFlac);
}

struct DamageCase {
  const char* name;
  Bytes bytes;
  const char* finding;
};

std::vector<DamageCase> DamageCases() {
  // The offsets below count from this layout: 4 bytes of marker, then 38 of STREAMINFO with its
  // header, so the comment block starts at 42 and its body at 46.
  Bytes good = FlacFile({StreamInfoBlock(), FlacCommentBlock("v", {"TITLE=x"}), FlacPaddingBlock(64)});
  Bytes badInfo = FlacFile({StreamInfoBlock(0)});
  Bytes secondInfo = FlacFile({StreamInfoBlock(), StreamInfoBlock()});
  Bytes typeFirst = FlacFile({FlacCommentBlock("v", {}), StreamInfoBlock()});
  Bytes invalid = FlacFile({StreamInfoBlock(), FlacOpaqueBlock(127, 4)});
  Bytes badComment = good;
  // The low byte of the length becomes 240, while the whole comment body is 20 bytes.
  badComment[4 + 38 + 4] = 0xF0;  // the vendor length runs past the block
  Bytes overrun = good;
  // This is the top byte of the block's 24-bit length, which makes it over 8 million.
  overrun[4 + 38 + 1] = 0x7F;  // the comment block's length runs past the file
  return {
      {"empty", {}, "no-flac-marker"},
      {"other content", Bytes(100, 'x'), "no-flac-marker"},
      {"marker only", Bytes{'f', 'L', 'a', 'C'}, "flac-metadata-cut"},
      {"cut in streaminfo", Bytes(good.begin(), good.begin() + 20), "flac-metadata-cut"},
      {"cut in the comments", Bytes(good.begin(), good.begin() + 50), "flac-metadata-cut"},
      {"rate 0", badInfo, "flac-metadata-invalid"},
      {"second streaminfo", secondInfo, "flac-metadata-invalid"},
      {"comments first", typeFirst, "flac-metadata-invalid"},
      {"type 127", invalid, "flac-metadata-invalid"},
      {"damaged comments", badComment, "vorbis-comments-overrun"},
      {"block past the end", overrun, "flac-metadata-cut"},
  };
}

// A file that is no valid FLAC stream is not a failed call: the read returns S_OK with no type and
// no properties, and the reason is found only among the findings.
TEST_F(FlacRead, DamagedMetadataIsNoFlacStream) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.bytes), S_OK);
    EXPECT_EQ(object_.Frequency(), 0);
    EXPECT_EQ(object_.Type(), FileTypeNone);
    EXPECT_TRUE(Found(c.finding));
    // Preset to true so that the answer of false must come from the call.
    VariantBool yes = kTrue;
    EXPECT_EQ(object_.IsAudioFile(HostName(path_), yes), S_OK);
    EXPECT_EQ(yes, kFalse);
  }
}

TEST_F(FlacRead, ManyBlocksAreCapped) {
  std::vector<FlacBlockBytes> blocks{StreamInfoBlock()};
  // Each block is valid and only 4 bytes long, so the number of blocks is the sole ground for
  // refusing the file.
  for (int i = 0; i < 5000; ++i) blocks.push_back(FlacPaddingBlock(0));
  EXPECT_EQ(Read(FlacFile(blocks)), S_OK);
  EXPECT_EQ(object_.Frequency(), 0);
  EXPECT_TRUE(Found("flac-metadata-invalid"));
}

TEST_F(FlacRead, NoFrameAfterTheMetadataIsNoted) {
  // A run of 1s holds no 0xFF and so no frame sync. Unlike damaged metadata this is only noted,
  // and the properties from STREAMINFO stand.
  ASSERT_EQ(Read(FlacFile({StreamInfoBlock()}, Bytes(100, 1))), S_OK);
  EXPECT_EQ(object_.Frequency(), 44100);
  EXPECT_TRUE(Found("flac-no-frame-sync"));
}

}  // namespace
}  // namespace audioinfo::test
