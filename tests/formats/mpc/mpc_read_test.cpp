// Reading Musepack files through the object: the properties of each stream
// version and frequency, FormatString, the trailing tag, refused files and
// the probes.
#include <gtest/gtest.h>

#include <limits>

#include "audioinfo/audio_information.h"
#include "platform/file.h"
#include "platform/text.h"
#include "support/byte_builder.h"
#include "support/mpc_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// One object serves all reads of a test. Where a test reads several files in a row, the later
// checks also show that values of the file before do not linger.
class MpcRead : public ::testing::Test {
 protected:
  // The same name is reused by default, so a second call in a test replaces the first file.
  std::string Write(const Bytes& bytes, const std::string& name = "stream.mpc") {
    std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }
  // A failed ASSERT leaves this helper but not the test that called it. Refused files pass here
  // too: they return S_OK and leave the type at FileTypeNone.
  void Read(const std::string& path) { ASSERT_EQ(object_.GetAudioInformation(HostName(path)), S_OK); }
  // Turns an absent string into "<null>", so that it cannot be mistaken for an empty one, which
  // refused files must give.
  std::u16string FormatString() const { return object_.FormatString().value_or(u"<null>"); }

  // The defaults, frequency index 0 and profile 10, are read back as 44100 Hz and "standard".
  static Bytes Sv7(std::uint32_t frames, std::size_t size, unsigned frequencyIndex = 0, unsigned profile = 10) {
    Sv7Header h;
    h.frames = frames;
    h.frequencyIndex = frequencyIndex;
    h.profile = profile;
    return Sv7Stream(h, size);
  }

  TempDir dir_;
  AudioInformation2 object_;
};

TEST_F(MpcRead, WorkedExample) {
  Read(Write(Sv7(10000, 5000000)));
  EXPECT_EQ(object_.Type(), FileTypeMpc);
  EXPECT_EQ(object_.Samples(), 23040000);
  EXPECT_EQ(object_.Duration(), 261224);
  EXPECT_EQ(object_.Bitrate(), 153);
  EXPECT_EQ(object_.Size(), 5000000);
  EXPECT_EQ(object_.Frequency(), 44100);
  EXPECT_EQ(object_.Channels(), 2);
  EXPECT_EQ(object_.BitsPerSample(), 16);
  EXPECT_EQ(object_.FormatTag(), 0);
  // The first frequency is in kHz with a comma as the decimal mark, the second in Hz.
  EXPECT_EQ(FormatString(), u"MPEG Plus SV-7 standard 44,100 kHz; 44100; 153 Kbps; VBR");
}

TEST_F(MpcRead, SizeLeavesOutTheTag) {
  std::string path = Write(Concat(Sv7(10000, 5000000), Id3v1Bytes({.title = "Song"})));
  ASSERT_EQ(MeasureFileLength(path), 5000128);
  Read(path);
  // Size is the check that tells here: 128 more bytes would still give a bit rate of 153.
  EXPECT_EQ(object_.Size(), 5000000);
  EXPECT_EQ(object_.Bitrate(), 153);
  EXPECT_EQ(object_.Duration(), 261224);
  EXPECT_EQ(FormatString(), u"MPEG Plus SV-7 standard 44,100 kHz; 44100; 153 Kbps; VBR");
  EXPECT_EQ(object_.infoTitle(), u"Song");
}

// The frame count stays the same, so Samples does not move while time does. At 37800 Hz, 11520000
// samples last 304761.9 ms, cut to 304761, and 40000000 bits over that are 131 kbit/s.
TEST_F(MpcRead, FrequencyOfVersion7DrivesDurationAndBitrate) {
  const struct {
    unsigned index;
    std::int32_t frequency, duration, bitrate;
    const char16_t* format;
  } cases[] = {
      {0, 44100, 261224, 153, u"MPEG Plus SV-7 standard 44,100 kHz; 44100; 153 Kbps; VBR"},
      {1, 48000, 240000, 166, u"MPEG Plus SV-7 standard 48,000 kHz; 48000; 166 Kbps; VBR"},
      {2, 37800, 304761, 131, u"MPEG Plus SV-7 standard 37,800 kHz; 37800; 131 Kbps; VBR"},
      {3, 32000, 360000, 111, u"MPEG Plus SV-7 standard 32,000 kHz; 32000; 111 Kbps; VBR"},
  };
  for (const auto& c : cases) {
    Read(Write(Sv7(10000, 5000000, c.index)));
    EXPECT_EQ(object_.Frequency(), c.frequency);
    EXPECT_EQ(object_.Duration(), c.duration) << c.frequency;
    EXPECT_EQ(object_.Bitrate(), c.bitrate) << c.frequency;
    EXPECT_EQ(object_.Samples(), 23040000);
    EXPECT_EQ(FormatString(), c.format);
  }
}

// Versions 4 and 5 store one frame more than is reported, version 6 the count itself, so 1201 and
// 1200 give the same results. 1200 * 1152 / 44100 is 31.3469 s, cut to 31346 ms; 40000 bytes over
// it are 10.2 kbit/s, cut to 10. The frequency is 44100 and the profile has no name in all three.
TEST_F(MpcRead, OlderStreamVersions) {
  const struct {
    unsigned version;
    std::uint32_t storedFrames;
    std::int32_t samples, duration, bitrate;
    const char16_t* format;
  } cases[] = {
      {6, 1200, 1200 * 2304, 31346, 10, u"MPEG Plus SV-6 n.a. 44,100 kHz; 44100; 10 Kbps; VBR"},
      {5, 1201, 1200 * 2304, 31346, 10, u"MPEG Plus SV-5 n.a. 44,100 kHz; 44100; 10 Kbps; VBR"},
      {4, 1201, 1200 * 2304, 31346, 10, u"MPEG Plus SV-4 n.a. 44,100 kHz; 44100; 10 Kbps; VBR"},
  };
  for (const auto& c : cases) {
    Sv456Header h;
    h.version = c.version;
    h.frames = c.storedFrames;
    Read(Write(Sv456Stream(h, 40000)));
    EXPECT_EQ(object_.Type(), FileTypeMpc);
    EXPECT_EQ(object_.Samples(), c.samples) << c.version;
    EXPECT_EQ(object_.Duration(), c.duration) << c.version;
    EXPECT_EQ(object_.Bitrate(), c.bitrate) << c.version;
    EXPECT_EQ(object_.Frequency(), 44100);
    EXPECT_EQ(object_.Channels(), 2);
    EXPECT_EQ(FormatString(), c.format);
  }
}

TEST_F(MpcRead, ExtremeFrameCounts) {
  // No frames: no bit rate, no duration, no "VBR".
  Read(Write(Sv7(0, 4000)));
  EXPECT_EQ(object_.Type(), FileTypeMpc);
  EXPECT_EQ(object_.Samples(), 0);
  EXPECT_EQ(object_.Duration(), 0);
  EXPECT_EQ(object_.Bitrate(), 0);
  EXPECT_EQ(FormatString(), u"MPEG Plus SV-7 standard 44,100 kHz; 44100; 0 Kbps; ");

  // A version 5 count of 0 stays 0.
  Sv456Header v5;
  // The frame count is left at its default. Taking one off an unsigned 0 would wrap to 4294967295
  // frames.
  v5.version = 5;
  Read(Write(Sv456Stream(v5, 4000)));
  EXPECT_EQ(object_.Samples(), 0);
  EXPECT_EQ(object_.Duration(), 0);

  // The largest count: what does not fit 32 bits stops at the limit.
  Read(Write(Sv7(0xFFFFFFFF, 4000)));
  EXPECT_EQ(object_.Type(), FileTypeMpc);
  // 4294967295 * 2304 is about 9.9 * 10^12, far above 2147483647. The duration passes the limit
  // too, at about 1.1 * 10^11 ms, and 32000 bits spread over it round down to 0.
  EXPECT_EQ(object_.Samples(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(object_.Duration(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(object_.Bitrate(), 0);

  // One frame in 5 MB: 1531250 kbit/s does not fit the 16-bit bit rate.
  Read(Write(Sv7(1, 5000000)));
  // The rate is worked out from the exact 26.12 ms, not from the reported 26, which would give
  // about 1538461. Either way it is held at the largest signed 16-bit value.
  EXPECT_EQ(object_.Bitrate(), 32767);
  EXPECT_EQ(object_.Duration(), 26);
}

TEST_F(MpcRead, TagFields) {
  Id3v1Fields tag{.title = "A Title", .artist = "An Artist", .album = "An Album", .year = "2003",
                  .comment = "A comment of exactly 30 bytes", .genre = 17};
  // The literal is 29 bytes long. The added byte fills the 30-byte field, so no zero ends the text
  // and reading has to stop at the field's end.
  tag.comment += "!";
  Read(Write(Concat(Sv7(100, 4000), Id3v1Bytes(tag))));
  EXPECT_EQ(object_.infoTitle(), u"A Title");
  EXPECT_EQ(object_.infoArtist(), u"An Artist");
  EXPECT_EQ(object_.infoAlbum(), u"An Album");
  EXPECT_EQ(object_.infoComments(), u"A comment of exactly 30 bytes!");
  EXPECT_EQ(object_.infoYear(), 2003);
  EXPECT_EQ(object_.infoGenre(), 17);
  EXPECT_EQ(object_.infoTrack(), 0);
  // Nothing else comes from an ID3v1 tag.
  EXPECT_EQ(object_.infoCopyright(), u"");
  EXPECT_EQ(object_.infoComposer(), u"");
  EXPECT_EQ(object_.infoURL(), u"");
}

TEST_F(MpcRead, TagTrackNumberEndsTheCommentButIsNotReported) {
  Read(Write(Concat(Sv7(100, 4000), Id3v1Bytes({.comment = "a comment", .track = 5}))));
  EXPECT_EQ(object_.infoComments(), u"a comment");
  // An ID3v1.1 tag puts a zero in comment byte 28 and the track in byte 29. The zero ends the
  // comment; the number 5 is left out of the object.
  EXPECT_EQ(object_.infoTrack(), 0);

  // Comment bytes 28 and 29 cleared together.
  Id3v1Fields full{.comment = std::string(28, 'c') + std::string(1, '\0') + "X"};
  Read(Write(Concat(Sv7(100, 4000), Id3v1Bytes(full))));
  // A zero in byte 28 marks byte 29 as no part of the text, so the 'X' must not appear.
  EXPECT_EQ(object_.infoComments(), U16(std::string(28, 'c')));
}

TEST_F(MpcRead, TagTextKeepsBlanksAndStopsAtZero) {
  // The fields are filled up with blanks instead of zeros: "Song" and 26 blanks make the 30 bytes
  // of a title.
  Id3v1Fields tag{.title = "Song", .artist = " lead", .year = " 99", .pad = ' '};
  Read(Write(Concat(Sv7(100, 4000), Id3v1Bytes(tag))));
  // Text is the bytes up to the first zero byte; blank padding stays.
  EXPECT_EQ(object_.infoTitle(), U16("Song" + std::string(26, ' ')));
  EXPECT_EQ(object_.infoArtist(), U16(" lead" + std::string(25, ' ')));
  // Blanks around the digits do not disturb the year, although they are kept in text fields.
  EXPECT_EQ(object_.infoYear(), 99);

  // The explicit length is needed: without it the string would end at the embedded zero and "cd"
  // would never reach the tag.
  Id3v1Fields zeros{.title = std::string("ab\0cd", 5)};
  Read(Write(Concat(Sv7(100, 4000), Id3v1Bytes(zeros))));
  EXPECT_EQ(object_.infoTitle(), u"ab");
}

// A year is the number at the start of the field: "-12x" gives -12, and text without one gives 0.
// Genres up to 147 are passed on, and from 148 they become 12, "Other" in the ID3v1 list. The rows
// sit on both sides of that edge.
TEST_F(MpcRead, TagYearsAndGenres) {
  const struct {
    std::string year;
    std::uint8_t genre;
    std::int32_t infoYear;
    std::int16_t infoGenre;
  } cases[] = {
      {"1999", 0, 1999, 0},    {"abcd", 147, 0, 147}, {"-12x", 148, -12, 12},
      {"", 200, 0, 12},        {"12", 255, 12, 12},
  };
  for (const auto& c : cases) {
    Read(Write(Concat(Sv7(100, 4000), Id3v1Bytes({.year = c.year, .genre = c.genre}))));
    EXPECT_EQ(object_.infoYear(), c.infoYear) << c.year;
    EXPECT_EQ(object_.infoGenre(), c.infoGenre) << int(c.genre);
  }
}

// The bytes are taken as Windows-1252. 0x80 tells it from Latin-1, where that byte is a control
// character and not the euro sign.
TEST_F(MpcRead, TagTextInTheCodePage) {
  Read(Write(Concat(Sv7(100, 4000), Id3v1Bytes({.title = "Caf\xE9 \x80"}))));
  EXPECT_EQ(object_.infoTitle(), u"Caf\u00E9 \u20AC");
}

TEST_F(MpcRead, NoTag) {
  // Set before the read, to show that a file without a tag clears old text instead of leaving it.
  object_.put_infoGenreS(U16("kept"));
  Read(Write(Sv7(100, 4000)));
  EXPECT_EQ(object_.infoTitle(), u"");
  EXPECT_EQ(object_.infoComments(), u"");
  EXPECT_EQ(object_.infoYear(), 0);
  // The genre without a tag is 12, not 0, since 0 is a genre of its own.
  EXPECT_EQ(object_.infoGenre(), 12);
  EXPECT_EQ(object_.infoGenreS(), u"");
}

TEST_F(MpcRead, TagInsideTheHeaderIsNoTag) {
  // 132 bytes whose last 128 begin at byte 4, inside the header words.
  Bytes bytes = ByteBuilder().Text("MP+").U8(7).Text("TAG").Zeros(125).Build();
  ASSERT_EQ(bytes.size(), 132u);
  Read(Write(bytes));
  EXPECT_EQ(object_.Type(), FileTypeMpc);
  EXPECT_EQ(object_.Size(), 132);
}

// The refused files are an intensity stereo stream, a version byte with a high half of 1, an empty
// file, one that ends after "MP+", and "MPCK" followed by zeros. The last has a real ID3v1 tag,
// whose title must not be read either.
TEST_F(MpcRead, RefusedFilesLeaveTheStateReset) {
  Sv7Header is;
  is.frames = 100;
  is.intensityStereo = true;
  Sv7Header v17;
  v17.frames = 100;
  v17.versionByte = 0x17;
  const Bytes refused[] = {Sv7Stream(is, 4000), Sv7Stream(v17, 4000), {}, ByteBuilder().Text("MP+").Build(),
                           Concat(ByteBuilder().Text("MPCK").Zeros(200).Build(), Id3v1Bytes({.title = "x"}))};
  for (const Bytes& bytes : refused) {
    // Set again for each file, so the empty title afterwards proves a reset and not just a field
    // that was never filled.
    object_.put_infoTitle(U16("before"));
    Read(Write(bytes));
    EXPECT_EQ(object_.Type(), FileTypeNone);
    EXPECT_EQ(object_.Size(), 0);
    EXPECT_EQ(object_.Frequency(), 0);
    EXPECT_EQ(object_.infoTitle(), u"");
    EXPECT_EQ(FormatString(), u"");
  }
}

// A file that cannot be opened is an error of the call, unlike a refused one, which returns S_OK.
TEST_F(MpcRead, MissingFileIsAnAccessError) {
  EXPECT_NE(object_.GetAudioInformation(HostName(dir_.File("missing.mpc"))), S_OK);
}

TEST_F(MpcRead, Probes) {
  std::string good = Write(Sv7(100, 4000), "good.mp+");
  Sv456Header bad;
  // This block size makes the stream invalid, although the file's name ends in .mpc.
  bad.blockSize = 3;
  std::string refused = Write(Sv456Stream(bad, 4000), "bad.mpc");
  VariantBool result = -1;
  EXPECT_EQ(object_.IsMPCFile(HostName(good), result), S_OK);
  EXPECT_EQ(result, kTrue);
  EXPECT_EQ(object_.IsMPCFile(HostName(refused), result), S_OK);
  EXPECT_EQ(result, kFalse);
  EXPECT_EQ(object_.IsInfoSupported(HostName(good), result), S_OK);
  EXPECT_EQ(result, kTrue);
  // The object has the type although GetAudioInformation was never called in this test: probing a
  // good file fills it.
  EXPECT_EQ(object_.Type(), FileTypeMpc);
  EXPECT_EQ(object_.IsInfoSupported(HostName(refused), result), S_OK);
  EXPECT_EQ(result, kFalse);
  // The content decides, not the name.
  std::string renamed = Write(Sv7(100, 4000), "stream.dat");
  EXPECT_EQ(object_.IsAudioFile(HostName(renamed), result), S_OK);
  EXPECT_EQ(result, kTrue);
}

}  // namespace
}  // namespace audioinfo::test

namespace audioinfo::test {
namespace {

// The values are fixed for the bundled file, so replacing that file means changing them here. 2000
// * 1152 / 44100 is 52.2449 s, cut to 52244 ms, and 7028 bytes over it are 1.08 kbit/s, cut to 1.
TEST(MpcSample, BundledSv7File) {
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(SamplesDir() + "/sv7-silence.mpc")), S_OK);
  EXPECT_EQ(object.Type(), FileTypeMpc);
  EXPECT_EQ(object.Samples(), 2000 * 2304);
  EXPECT_EQ(object.Duration(), 52244);
  EXPECT_EQ(object.Frequency(), 44100);
  EXPECT_EQ(object.Size(), 7028);
  EXPECT_EQ(object.FormatString(), u"MPEG Plus SV-7 standard 44,100 kHz; 44100; 1 Kbps; VBR");
  EXPECT_EQ(object.infoTitle(), u"Silence");
  EXPECT_EQ(object.infoArtist(), u"AudioInformation2");
  EXPECT_EQ(object.infoYear(), 2026);
  EXPECT_EQ(object.infoGenre(), 52);
}

}  // namespace
}  // namespace audioinfo::test
