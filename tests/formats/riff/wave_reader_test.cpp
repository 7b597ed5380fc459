// Reading WAV files: technical properties, INFO text, title and cue points,
// and files that are damaged or hostile.
#include <gtest/gtest.h>

#include "audioinfo/audio_information.h"
#include "formats/riff/wave_reader.h"
#include "platform/byte_source.h"
#include "support/byte_builder.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

// Sends bytes down the same path a caller uses: a file on disk, GetAudioInformation, then the
// object's state. One object serves all reads of a test, so values that leak from one file into
// the next show up.
class WaveReaderTest : public ::testing::Test {
 protected:
  // The result refers to the state inside object_, so the next Read changes what an earlier
  // reference shows. Check one file before reading another.
  const AudioState& Read(const Bytes& bytes, const std::string& name = "t.wav") {
    path_ = dir_.File(name);
    WriteBytes(path_, bytes);
    EXPECT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
    return object_.state();
  }

  TempDir dir_;
  std::string path_;
  AudioInformation2 object_;
};

// A complete file of 100 stereo frames (400 bytes at 4 each), with the chunks under test placed
// after the audio.
Bytes Pcm(const std::vector<Bytes>& chunks) {
  std::vector<Bytes> all = {FormatChunk(1, 2, 44100, 176400, 4, 16), Chunk("data", Bytes(400, 0))};
  all.insert(all.end(), chunks.begin(), chunks.end());
  return Riff("WAVE", all);
}

// What a refused file must leave behind: not only no type, but no format, length, cue or
// description from a half-finished read.
void ExpectGivenUp(const AudioState& s) {
  EXPECT_EQ(s.Type, FileTypeNone);
  EXPECT_EQ(s.Frequency, 0);
  EXPECT_EQ(s.Samples, 0);
  EXPECT_EQ(s.Size, 0);
  EXPECT_EQ(s.FormatTag, 0);
  EXPECT_EQ(s.cues.cueCount(), 0);
  EXPECT_EQ(s.FormatText(), "");
}

// 1,764,000 bytes / 4 per frame are 441,000 samples, or 10,000 ms at 44,100 Hz. The bit rate is
// 176,400 bytes a second times 8.
TEST_F(WaveReaderTest, WorkedExampleReadsExactly) {
  const AudioState& s = Read(PcmWave(2, 44100, 16, 1764000));
  EXPECT_EQ(s.Type, FileTypeWav);
  EXPECT_EQ(s.FormatTag, 1);
  EXPECT_EQ(s.Channels, 2);
  EXPECT_EQ(s.BitsPerSample, 16);
  EXPECT_EQ(s.Frequency, 44100);
  EXPECT_EQ(s.Bitrate, 1411200);
  EXPECT_EQ(s.Samples, 441000);
  EXPECT_EQ(s.Duration, 10000);
  // Size is that of the whole file, headers included, not of the audio data.
  EXPECT_EQ(s.Size, static_cast<std::int32_t>(ReadBytes(path_).size()));
  EXPECT_EQ(s.FormatText(), "PCM 44,100 kHz, 16 Bit, Stereo");
}

// Bits are those after decoding, so IMA ADPCM shows 16 while its description still says 4 Bit.
// Float stays at 32.
TEST_F(WaveReaderTest, CompressedFormatsReportTheDecodedForm) {
  struct Case {
    const char* name;
    Bytes fmt;
    std::uint32_t dataBytes;
    std::int32_t channels, bits, frequency, bitrate, samples;
    const char* formatString;
  };
  // Samples follow from whole blocks: 1,024 bytes of IMA are 2 blocks of 1,017, so 2,034; 650
  // bytes of GSM are 10 blocks of 320, so 3,200. A-law takes 2 bytes a frame and float 8. Bit
  // rates come from the stored byte rate, as in 11,100 * 8 = 88,800.
  const Case cases[] = {
      {"ima", FormatChunk(0x11, 1, 22050, 11100, 512, 4, ByteBuilder().U16LE(1017).Build()), 1024, 1, 16, 22050,
       88800, 2034, "IMA ADPCM 22,050 kHz, 4 Bit, Mono"},
      {"alaw", FormatChunk(6, 2, 8000, 16000, 2, 8), 16000, 2, 16, 8000, 128000, 8000,
       "CCITT A-Law 8,000 kHz, 8 Bit, Stereo"},
      {"float", FormatChunk(3, 2, 48000, 384000, 8, 32), 3840, 2, 32, 48000, 3072000, 480,
       "IEEE Float 48,000 kHz, 32 Bit, Stereo"},
      {"gsm", FormatChunk(0x31, 1, 8000, 1625, 65, 0, ByteBuilder().U16LE(320).Build()), 650, 1, 16, 8000, 13000,
       3200, "GSM 6.10 8,000 kHz, Mono"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioState& s = Read(Riff("WAVE", {c.fmt, Chunk("data", Bytes(c.dataBytes, 0))}));
    EXPECT_EQ(s.Type, FileTypeWav);
    EXPECT_EQ(s.Channels, c.channels);
    EXPECT_EQ(s.BitsPerSample, c.bits);
    EXPECT_EQ(s.Frequency, c.frequency);
    EXPECT_EQ(s.Bitrate, c.bitrate);
    EXPECT_EQ(s.Samples, c.samples);
    EXPECT_EQ(s.FormatText(), c.formatString);
  }
}

// The sub-format GUID of an extensible record: the plain tag, then the fixed tail.
Bytes Extensible(std::uint16_t subTag, std::uint16_t bits) {
  // Valid bits, channel mask, tag and tail make 2 + 4 + 2 + 14 = 22 bytes, the extra part that an
  // extensible record has after the basic 18.
  return ByteBuilder().U16LE(bits).U32LE(4).U16LE(subTag)
      .Bytes({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}).Build();
}

// The "fact" count replaces the estimate from the data size only for compressed formats, and only
// when the data could hold that many samples.
TEST_F(WaveReaderTest, FactChunksAndExtensibleLawsGiveTheLength) {
  const Bytes ima = FormatChunk(0x11, 1, 22050, 11100, 512, 4, ByteBuilder().U16LE(1017).Build());
  auto fact = [](std::uint32_t frames) { return Chunk("fact", ByteBuilder().U32LE(frames).Build()); };
  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    std::int32_t samples, bits, duration;
    const char* formatString;
  };
  // For IMA the blocks set the limit: 22 * 1,017 = 22,374, so 22,050 is taken, while 30,000 and 0
  // are not. For MPEG it is 48 samples a byte: 100 bytes allow 4,800, so 4,801 is refused and the
  // byte count of 100 stays. 4,608 passes for 4,800 bytes, though it is above the byte-rate
  // estimate.
  const Case cases[] = {
      // sox's IMA ADPCM: 22 blocks could hold 22,374 samples; the fact chunk says 22,050.
      {"ima with fact", {ima, fact(22050), Chunk("data", Bytes(22 * 512, 0))}, 22050, 16, 1000,
       "IMA ADPCM 22,050 kHz, 4 Bit, Mono"},
      {"ima with a fact beyond the blocks", {ima, fact(30000), Chunk("data", Bytes(22 * 512, 0))}, 22374, 16, 1015,
       "IMA ADPCM 22,050 kHz, 4 Bit, Mono"},
      {"ima with a fact of 0", {ima, fact(0), Chunk("data", Bytes(22 * 512, 0))}, 22374, 16, 1015,
       "IMA ADPCM 22,050 kHz, 4 Bit, Mono"},
      {"pcm ignores fact", {FormatChunk(1, 1, 8000, 8000, 1, 8), fact(5), Chunk("data", Bytes(800, 0))}, 800, 8, 100,
       "PCM 8,000 kHz, 8 Bit, Mono"},
      {"mpeg without byte rate", {FormatChunk(0x55, 2, 44100, 0, 1152, 0, Bytes(12, 0)), fact(44100),
                                  Chunk("data", Bytes(4000, 0))}, 44100, 16, 1000, ""},
      // ffmpeg's empty MP3 in WAV says 1 sample; a fact beyond 48 samples a byte is no count at all.
      {"mpeg with a fact that no bytes hold", {FormatChunk(0x55, 2, 44100, 16000, 1152, 0, Bytes(12, 0)), fact(1),
                                              Chunk("data", {})}, 0, 16, 0,
       "MPEG Layer-3 128 kBit/s, 44,100 kHz, Stereo"},
      {"mpeg without byte rate and a fact beyond its bytes", {FormatChunk(0x55, 2, 44100, 0, 1152, 0, Bytes(12, 0)),
                                                             fact(48 * 100 + 1), Chunk("data", Bytes(100, 0))},
       100, 16, 2, ""},
      // ffmpeg's MP2 in WAV: the byte rate makes 4,410 frames of 4,800 bytes; its fact chunk counts 4 frames of 1,152.
      {"mpeg with a fact beyond the byte-rate estimate",
       {FormatChunk(0x50, 2, 44100, 48000, 1254, 0, ByteBuilder().U16LE(2).Zeros(20).Build()), fact(4608),
        Chunk("data", Bytes(4800, 0))}, 4608, 16, 104, "MPEG Layer 1/2 Layer 2, 384 kBit/s, 44,100 kHz, Stereo"},
      {"extensible a-law", {FormatChunk(0xFFFE, 2, 8000, 16000, 2, 8, Extensible(6, 8)), Chunk("data", Bytes(1600, 0))},
       800, 16, 100, "Extensible 8,000 kHz, 8 Bit, Stereo, A-Law"},
      {"extensible mu-law", {FormatChunk(0xFFFE, 1, 8000, 8000, 1, 8, Extensible(7, 8)), Chunk("data", Bytes(1600, 0))},
       1600, 16, 200, "Extensible 8,000 kHz, 8 Bit, Mono, u-Law"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioState& s = Read(Riff("WAVE", c.chunks));
    ASSERT_EQ(s.Type, FileTypeWav);
    EXPECT_EQ(s.Samples, c.samples);
    EXPECT_EQ(s.BitsPerSample, c.bits);
    EXPECT_EQ(s.Duration, c.duration);
    EXPECT_EQ(s.FormatText(), c.formatString);
  }
}

// INAM fills the album, not the title; the title comes from the "DISP" chunk. The year is read
// from the front of "1999-05-01" and the track from the front of "12/14". An unknown identifier
// such as IXYZ is passed over without disturbing the rest.
TEST_F(WaveReaderTest, InfoListAndTitleMapToProperties) {
  const AudioState& s = Read(Pcm({InfoList({{"IART", "Artist"},
                                            {"ICMT", "Comments"},
                                            {"ICOP", "Copyright"},
                                            {"INAM", "Album"},
                                            {"IGNR", "Genre"},
                                            {"ISFT", "Encoder"},
                                            {"ICMS", "Composer"},
                                            {"IURL", "http://x"},
                                            {"IOAR", "Original"},
                                            {"ICRD", "1999-05-01"},
                                            {"ITRK", "12/14"},
                                            {"IXYZ", "skipped"}}),
                                  DispChunk("Title")}));
  EXPECT_EQ(s.infoArtist, u"Artist");
  EXPECT_EQ(s.infoComments, u"Comments");
  EXPECT_EQ(s.infoCopyright, u"Copyright");
  EXPECT_EQ(s.infoAlbum, u"Album");
  EXPECT_EQ(s.infoGenreS, u"Genre");
  EXPECT_EQ(s.infoEncodedBy, u"Encoder");
  EXPECT_EQ(s.infoComposer, u"Composer");
  EXPECT_EQ(s.infoURL, u"http://x");
  EXPECT_EQ(s.infoOriginalArtist, u"Original");
  EXPECT_EQ(s.infoYear, 1999);
  EXPECT_EQ(s.infoTrack, 12);
  EXPECT_EQ(s.infoTitle, u"Title");
  // A genre text alone does not choose a genre number.
  EXPECT_EQ(s.infoGenre, GenreOther);
}

// The four texts are one without a final zero, an empty one, one with a zero in the middle, and
// one whose bytes E9 80 are no complete UTF-8 sequence and so are read in the code page.
TEST_F(WaveReaderTest, TextsAreCutAtZeroOrTakenWholeAndReadIn8Bit) {
  Bytes noZero = Chunk("IART", ByteBuilder().Text("abc").Build());
  Bytes empty = Chunk("ICMT", {});
  Bytes embedded = Chunk("INAM", ByteBuilder().Text("ab").U8(0).Text("cd").Build());
  Bytes high = Chunk("ICOP", ByteBuilder().U8(0xE9).U8(0x80).Build());
  const AudioState& s = Read(Pcm({List("LIST", "INFO", {noZero, empty, embedded, high})}));
  EXPECT_EQ(s.infoArtist, u"abc");
  EXPECT_EQ(s.infoComments, u"");
  EXPECT_EQ(s.infoAlbum, u"ab");
  EXPECT_EQ(s.infoCopyright, u"\u00e9\u20ac");
}

// The second list replaces only the artist it contains. It doesn't clear the comment that the
// first list set.
TEST_F(WaveReaderTest, LaterInfoListOverridesEarlierFieldByField) {
  const AudioState& s =
      Read(Pcm({InfoList({{"IART", "First"}, {"ICMT", "Kept"}}), InfoList({{"IART", "Second"}})}));
  EXPECT_EQ(s.infoArtist, u"Second");
  EXPECT_EQ(s.infoComments, u"Kept");
}

// Text identifiers count cues in file order, before sorting: 1 is the cue at 300, 2 the one at 100
// and 3 the one at 200. Sorting must therefore come after the texts are attached, and must carry
// them along.
TEST_F(WaveReaderTest, CuesComeSortedWithTheirTexts) {
  std::string text = "region";
  const AudioState& s = Read(Pcm({CueChunk({300, 100, 200}),
                                  AdtlList({CueTextChunk("labl", 1, "at300"), CueTextChunk("note", 2, "n100"),
                                            LtxtChunk({3, 50, 1, 2, 3, 1252}, &text)})}));
  ASSERT_EQ(s.cues.cueCount(), 3);
  const auto& cues = s.cues.cues();
  EXPECT_EQ(cues[0].position, 100u);
  EXPECT_EQ(cues[0].note, u"n100");
  EXPECT_FALSE(cues[0].label.has_value());
  EXPECT_EQ(cues[1].position, 200u);
  // The values come from the "ltxt" numbers in order: cue 3, length 50, country 1, language 2,
  // dialect 3, code page 1252.
  EXPECT_EQ(cues[1].length, 50);
  EXPECT_EQ(cues[1].country, 1);
  EXPECT_EQ(cues[1].language, 2);
  EXPECT_EQ(cues[1].dialect, 3);
  EXPECT_EQ(cues[1].codePage, 1252);
  EXPECT_EQ(cues[1].text, u"region");
  EXPECT_EQ(cues[2].position, 300u);
  EXPECT_EQ(cues[2].label, u"at300");
  // A cue without an "ltxt" has no text at all, which is different from an empty one.
  EXPECT_FALSE(cues[2].text.has_value());
}

TEST_F(WaveReaderTest, LaterCueChunkGoesAfterTheCurrentCue) {
  // The label selects the first cue, so the second chunk's cues follow it:
  // the list is 10, 40, 50, 20, 30 when the last texts are read.
  const AudioState& s = Read(Pcm({CueChunk({10, 20, 30}), AdtlList({CueTextChunk("labl", 1, "a")}),
                                  CueChunk({40, 50}),
                                  AdtlList({CueTextChunk("labl", 2, "x"), CueTextChunk("labl", 4, "y"),
                                            CueTextChunk("note", 3, "z")})}));
  ASSERT_EQ(s.cues.cueCount(), 5);
  const auto& cues = s.cues.cues();
  const std::uint32_t positions[] = {10, 20, 30, 40, 50};
  // In the unsorted list, place 2 is 40, place 3 is 50 and place 4 is 20. After the sort, "x" is
  // therefore found at index 3, "z" at index 4 and "y" at index 1.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(cues[i].position, positions[i]);
  EXPECT_EQ(cues[0].label, u"a");
  EXPECT_EQ(cues[1].label, u"y");
  EXPECT_EQ(cues[3].label, u"x");
  EXPECT_EQ(cues[4].note, u"z");
}

// Identifiers count from 1 and are clamped to the list: 0 goes to the first cue, and 3 goes to the
// last of two. The largest values do the same, so they must not turn negative on the way.
TEST_F(WaveReaderTest, TextIdentifiersSelectCuesByPlace) {
  struct Case {
    std::uint32_t id;
    std::size_t place;
  };
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{0x80000000u, 1}, Case{0xFFFFFFFFu, 1}}) {
    SCOPED_TRACE(c.id);
    const AudioState& s = Read(Pcm({CueChunk({10, 20}), AdtlList({CueTextChunk("labl", c.id, "x")})}));
    ASSERT_EQ(s.cues.cueCount(), 2);
    EXPECT_EQ(s.cues.cues()[c.place].label, u"x");
    // With two cues, 1 - place is the other one, which must stay without a label.
    EXPECT_FALSE(s.cues.cues()[1 - c.place].label.has_value());
  }
}

// The chunk gives a length but no characters. Its presence alone makes the text an empty string
// instead of no value.
TEST_F(WaveReaderTest, LtxtOfHeaderOnlyGivesAnEmptyText) {
  const AudioState& s = Read(Pcm({CueChunk({10}), AdtlList({LtxtChunk({1, 7})})}));
  ASSERT_EQ(s.cues.cueCount(), 1);
  EXPECT_EQ(s.cues.cues()[0].text, u"");
  EXPECT_EQ(s.cues.cues()[0].length, 7);
}

// The published 20-byte "ltxt" without text, as other tools store a
// region's length: its fields are read, its text is empty.
TEST_F(WaveReaderTest, LtxtOfThePublishedTwentyBytesGivesTheRegionLength) {
  // 4 + 4 + 4 + 4 * 2 = 20 bytes: cue 2, length 22,050, a purpose code, then country, language,
  // dialect and code page.
  const Bytes ltxt = Chunk("ltxt", ByteBuilder().U32LE(2).U32LE(22050).Text("rgn ").U16LE(1).U16LE(9).U16LE(1)
                                       .U16LE(1252).Build());
  const AudioState& s = Read(Pcm({CueChunk({10, 500}), AdtlList({CueTextChunk("labl", 2, "Region"), ltxt})}));
  ASSERT_EQ(s.cues.cueCount(), 2);
  const CuePoint& region = s.cues.cues()[1];
  EXPECT_EQ(region.label, u"Region");
  EXPECT_EQ(region.length, 22050);
  EXPECT_EQ(region.country, 1);
  EXPECT_EQ(region.language, 9);
  EXPECT_EQ(region.dialect, 1);
  EXPECT_EQ(region.codePage, 1252);
  EXPECT_EQ(region.text, u"");
}

// The walk steps over a chunk that stands before the RIFF header, and 8,000 one-byte samples at
// 8,000 Hz then give 1,000 ms.
TEST_F(WaveReaderTest, LeadingTopLevelChunkIsSkipped) {
  const AudioState& s = Read(Concat({Chunk("JUNK", Bytes(5, 1)), PcmWave(1, 8000, 8, 8000)}));
  EXPECT_EQ(s.Type, FileTypeWav);
  EXPECT_EQ(s.Samples, 8000);
  EXPECT_EQ(s.Duration, 1000);
}

// Four ways to be refused besides an empty file: no RIFF, another RIFF form, no format chunk and a
// tag no decoder knows.
TEST_F(WaveReaderTest, FilesThatAreNotWaveAreGivenUp) {
  const Bytes cases[] = {
      ByteBuilder().Text("not a riff file at all").Build(),
      Riff("AVI ", {Chunk("data", Bytes(4, 0))}),
      Riff("WAVE", {Chunk("data", Bytes(4, 0))}),                              // no "fmt "
      Riff("WAVE", {FormatChunk(0x1234, 1, 8000, 8000, 1, 8), Chunk("data", Bytes(4, 0))}),  // unknown codec
      Bytes{},
  };
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    // Set before each read, so that the check at the end of the loop proves even a refused file
    // clears the old text.
    object_.put_infoGenreS(u"kept");
    ExpectGivenUp(Read(bytes));
    EXPECT_EQ(object_.state().infoGenreS, u"") << "no text crosses from one file into the next";
  }
}

// The format chunk is enough to be a WAV file. Missing audio means a length of 0, not a refusal.
TEST_F(WaveReaderTest, MissingDataChunkGivesNoSamples) {
  const AudioState& s = Read(Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8)}));
  EXPECT_EQ(s.Type, FileTypeWav);
  EXPECT_EQ(s.Samples, 0);
  EXPECT_EQ(s.Duration, 0);
  EXPECT_EQ(s.Frequency, 8000);
}

TEST_F(WaveReaderTest, ChunkOverrunningTheRiffEndsTheWalk) {
  // The data chunk claims 1,000 bytes, more than the enclosing RIFF has left. It is not counted as
  // audio, and the INFO list behind it is never reached, but the format read earlier still stands.
  Bytes file = Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8), ChunkWithSize("data", 1000, Bytes(10, 0)),
                             InfoList({{"IART", "after"}})});
  const AudioState& s = Read(file);
  EXPECT_EQ(s.Type, FileTypeWav);
  EXPECT_EQ(s.Samples, 0);
  EXPECT_EQ(s.Duration, 0);
  EXPECT_EQ(s.infoArtist, u"");
}

// Clamping the extra bytes to what is there keeps a record usable. What can't be done without is
// the basic part: the 4-byte chunk has only a tag and a channel count, and it is refused like an
// empty one.
TEST_F(WaveReaderTest, ShortFormatChunksTakeWhatTheyHold) {
  // A 16-byte PCM record, a record whose cbSize claims more than the chunk,
  // and one that claims more than the 180-byte record holds.
  Bytes pcm16 = Chunk("fmt ", WaveFormat(1, 1, 8000, 8000, 1, 8));
  // The extra size says 500, but only the 2 bytes of the samples-per-block field follow. They are
  // all that IMA needs.
  Bytes overclaim = Chunk("fmt ", ByteBuilder().Bytes(WaveFormat(0x11, 1, 8000, 4055, 256, 4, 500)).U16LE(505).Build());
  Bytes huge = Chunk("fmt ", ByteBuilder().Bytes(WaveFormat(0x11, 1, 8000, 4055, 256, 4, 0xFFFF)).Zeros(400).Build());
  Bytes tiny = Chunk("fmt ", ByteBuilder().U16LE(0x11).U16LE(1).Build());
  for (const Bytes& fmt : {pcm16, overclaim, huge}) {
    const AudioState& s = Read(Riff("WAVE", {fmt, Chunk("data", Bytes(512, 0))}));
    EXPECT_EQ(s.Type, FileTypeWav);
    EXPECT_EQ(s.Frequency, 8000);
    EXPECT_GT(s.Samples, 0);
  }
  ExpectGivenUp(Read(Riff("WAVE", {tiny, Chunk("data", Bytes(512, 0))})));
  ExpectGivenUp(Read(Riff("WAVE", {Chunk("fmt ", {}), Chunk("data", Bytes(512, 0))})));
}

// Frames can't be worked out with a block of 0, so the 400 bytes are kept as the sample count: 400
// / 44,100 of a second is 9 ms. The description is left empty.
TEST_F(WaveReaderTest, ZeroBlockAlignKeepsByteCountAndNoDescription) {
  const AudioState& s = Read(Riff("WAVE", {FormatChunk(1, 2, 44100, 176400, 0, 16), Chunk("data", Bytes(400, 0))}));
  EXPECT_EQ(s.Type, FileTypeWav);
  EXPECT_EQ(s.Samples, 400);
  EXPECT_EQ(s.Duration, 9);
  EXPECT_EQ(s.FormatText(), "");
}

// The format is reported, but nothing ties bytes to time without a byte rate. The 4,410 bytes
// therefore stand in as samples and give 100 ms, and the bit rate stays 0.
TEST_F(WaveReaderTest, DecodableButUnsizableFormatKeepsByteCount) {
  // An MPEG Layer-3 record without a byte rate: a decoded form, no conversion.
  Bytes fmt = FormatChunk(0x55, 2, 44100, 0, 1152, 0, Bytes(12, 0));
  const AudioState& s = Read(Riff("WAVE", {fmt, Chunk("data", Bytes(4410, 0))}));
  EXPECT_EQ(s.Type, FileTypeWav);
  EXPECT_EQ(s.FormatTag, 0x55);
  EXPECT_EQ(s.Frequency, 44100);
  EXPECT_EQ(s.Channels, 2);
  EXPECT_EQ(s.BitsPerSample, 16);
  EXPECT_EQ(s.Bitrate, 0);
  EXPECT_EQ(s.Samples, 4410);
  EXPECT_EQ(s.Duration, 100);
  EXPECT_EQ(s.FormatText(), "");
}

// The count claims over four thousand million cues, but after its 4 bytes the chunk has room for
// one record of 24: identifier, position, "data" and 12 zero bytes.
TEST_F(WaveReaderTest, CueCountIsBoundedByTheChunk) {
  Bytes cue = ByteBuilder().U32LE(0xFFFFFFFFu).U32LE(1).U32LE(5).Text("data").Zeros(12).Build();
  const AudioState& s = Read(Pcm({Chunk("cue ", cue)}));
  EXPECT_EQ(s.Type, FileTypeWav);
  ASSERT_EQ(s.cues.cueCount(), 1);
  EXPECT_EQ(s.cues.cues()[0].position, 5u);
}

TEST_F(WaveReaderTest, CueCountIsBoundedByTheFile) {
  // The chunk and the RIFF claim 10,000 records; the file holds two.
  ByteBuilder cue;
  cue.U32LE(10000);
  // Two records of 24 bytes, with positions 0 and 10, are all that is really present.
  for (std::uint32_t i = 0; i < 2; ++i) cue.U32LE(i + 1).U32LE(i * 10).Text("data").Zeros(12);
  // Both enclosing sizes are inflated, so neither the RIFF nor the chunk can limit the count. Only
  // the end of the file can, and 10,000 claimed records become 2.
  Bytes file = Concat({ByteBuilder().Text("RIFF").U32LE(0xFFFFFFF0u).Text("WAVE").Build(),
                       FormatChunk(1, 1, 8000, 8000, 1, 8), Chunk("data", Bytes(8, 0)),
                       ByteBuilder().Text("cue ").U32LE(4 + 24 * 10000).Bytes(cue.Build()).Build()});
  const AudioState& s = Read(file);
  EXPECT_EQ(s.Type, FileTypeWav);
  EXPECT_EQ(s.cues.cueCount(), 2);
}

// Texts that have no cue to go to are dropped without harm to the file. The same holds for chunks
// too short for their fixed part.
TEST_F(WaveReaderTest, CueTextsWithoutCuesOrFixedPartAreIgnored) {
  const AudioState& a = Read(Pcm({AdtlList({CueTextChunk("labl", 1, "x"), LtxtChunk({1, 5})})}));
  EXPECT_EQ(a.Type, FileTypeWav);
  EXPECT_EQ(a.cues.cueCount(), 0);

  // Each body is too short: "labl" and "note" need a 4-byte cue identifier, "ltxt" is one byte
  // short of its 20, and "DISP" lacks its 4-byte type.
  const AudioState& b = Read(Pcm({CueChunk({10}), AdtlList({Chunk("labl", Bytes{1, 0}),
                                                            Chunk("note", {}),
                                                            Chunk("ltxt", Bytes(19, 0))}),
                                  Chunk("DISP", Bytes{1, 0})}));
  ASSERT_EQ(b.cues.cueCount(), 1);
  EXPECT_FALSE(b.cues.cues()[0].label.has_value());
  EXPECT_FALSE(b.cues.cues()[0].note.has_value());
  EXPECT_FALSE(b.cues.cues()[0].text.has_value());
  EXPECT_EQ(b.infoTitle, u"");
}

// A text chunk that the file cuts off is treated more strictly than an oversized chunk inside a
// short RIFF: the whole file is refused, not just the rest of the walk.
TEST_F(WaveReaderTest, TruncatedTextChunkGivesTheFileUp) {
  Bytes file = Pcm({});
  // IART claims 80 bytes, but only the 3 of "abc" follow.
  Bytes info = ByteBuilder().Text("LIST").U32LE(100).Text("INFO").Text("IART").U32LE(80).Text("abc").Build();
  file.insert(file.end(), info.begin(), info.end());
  // The RIFF claims everything the chunks claim.
  std::uint32_t riffSize = static_cast<std::uint32_t>(file.size() - 8 + 100);
  // Writes the new RIFF size, low byte first, into bytes 4 to 7. Without it the list would overrun
  // the RIFF, and the walk would end before reaching the cut text.
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
  ExpectGivenUp(Read(file));
}

// The point is that each read comes back without looping or reserving memory by a claimed size, so
// either verdict is accepted in the loop.
TEST_F(WaveReaderTest, HostileSizesNeitherHangNorAllocate) {
  const Bytes cases[] = {
      ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("WAVE").Build(),
      ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("WAVE").Text("fmt ").U32LE(0xFFFFFFFFu).Build(),
      ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("WAVE").Bytes(FormatChunk(1, 1, 8000, 8000, 1, 8))
          .Text("data").U32LE(0xFFFFFFFFu).Zeros(10).Build(),
      ByteBuilder().Text("RIFF").U32LE(2).Text("WA").Build(),
      ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("WAVE").Text("LIST").U32LE(0xFFFFFFFFu).Text("INFO")
          .Text("IART").U32LE(0xFFFFFFF0u).Build(),
  };
  for (const Bytes& bytes : cases) {
    const AudioState& s = Read(bytes);
    EXPECT_TRUE(s.Type == FileTypeNone || s.Type == FileTypeWav);
  }
  // The sizes of 0xFFFFFFFF were left open by a streaming writer: the audio
  // runs to the end of the file.
  const AudioState& s = Read(cases[2]);
  EXPECT_EQ(s.Type, FileTypeWav);
  // Ten bytes follow the open "data" header, and 8-bit mono takes one byte a sample.
  EXPECT_EQ(s.Samples, 10);
}

// Each file is built to bring out one finding, named by its code. "data-size-clamped" differs from
// "chunk-overrun" in that its RIFF claims 1,000 bytes and so has room for the 900 of the data
// chunk; only the file ends too early.
TEST_F(WaveReaderTest, FindingsSayWhatWasSkippedClampedOrRefused) {
  const Bytes fmt = FormatChunk(1, 1, 8000, 8000, 1, 8);
  struct Case {
    const char* code;
    Bytes file;
  };
  const Case cases[] = {
      {"chunk-overrun", Riff("WAVE", {fmt, Chunk("data", Bytes(4, 0)), ChunkWithSize("zzzz", 99, {})})},
      {"cue-count-clamped", Pcm({Chunk("cue ", ByteBuilder().U32LE(5).Zeros(24).Build())})},
      {"data-size-clamped", ByteBuilder().Text("RIFF").U32LE(1000).Text("WAVE").Bytes(fmt).Text("data").U32LE(900)
                                .Zeros(4).Build()},
      {"data-size-open", ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("WAVE").Bytes(fmt).Text("data")
                             .U32LE(0xFFFFFFFFu).Zeros(4).Build()},
      {"riff-size-open", ByteBuilder().Text("RIFF").U32LE(0).Text("WAVE").Bytes(fmt).Build()},
      {"fact-ignored", Riff("WAVE", {fmt, Chunk("fact", Bytes(2, 0)), Chunk("data", Bytes(4, 0))})},
      {"ds64-missing", ByteBuilder().Text("RF64").U32LE(0xFFFFFFFFu).Text("WAVE").Bytes(fmt).Build()},
      {"cue-text-ignored", Pcm({AdtlList({CueTextChunk("labl", 1, "no cue")})})},
      {"chunk-cut-short", ByteBuilder().Text("RIFF").U32LE(100).Text("WAVE").Bytes(fmt).Text("DISP").U32LE(50)
                              .Zeros(4).Build()},
      {"no-riff-wave", ByteBuilder().Text("not a RIFF file").Build()},
      {"no-decoded-format", Riff("WAVE", {Chunk("data", Bytes(4, 0))})},
  };
  // Enabled once for all cases, since the fixture reads them all with the same object.
  object_.put_DiagnosticsEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Read(c.file);
    bool found = false;
    for (const Finding& f : object_.Findings()) {
      // Other findings may appear beside the expected one. The test asks only that the code occurs
      // and that its message says something.
      if (f.code != c.code) continue;
      found = true;
      EXPECT_FALSE(f.message.empty());
    }
    EXPECT_TRUE(found);
  }
}

// A source whose length can't be had, as a file that can't be read.
class UnreadableSource final : public ByteSource {
 public:
  // A negative size is how this source reports that nothing can be read, so the reader has to test
  // it before using it as a length.
  std::int64_t Size() const override { return -1; }
  std::int64_t ReadAt(std::int64_t, void*, std::size_t) const override { return -1; }
};

// When not even the length is known, only the type is cleared. Size keeps its 77, unlike after a
// file that was opened and then refused.
TEST(WaveReader, UnreadableSourceOnlyClearsType) {
  AudioState state;
  state.Type = FileTypeWav;
  state.Size = 77;
  ReadWaveFile(state, UnreadableSource());
  EXPECT_EQ(state.Type, FileTypeNone);
  EXPECT_EQ(state.Size, 77);
}

// A read that fails part-way gives the file up; no read leaves the source.
TEST(WaveReader, FailingReadsGiveTheFileUp) {
  // The title is in the last chunk, so finding it later proves that the walk got to the end of the
  // file.
  const Bytes file = Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8), InfoList({{"IART", "a"}}),
                                   Chunk("data", Bytes(4000, 0)), CueChunk({1, 2}), DispChunk("t")});
  MemoryByteSource inner(file);
  // Each round lets one more read succeed before the source fails, which moves the failure through
  // the stages of the walk.
  for (std::int64_t reads = 0; reads < 12; ++reads) {
    SCOPED_TRACE(reads);
    FailingByteSource source(inner, reads);
    AudioState state;
    // Preset to a WAV, so that FileTypeNone must be written by the reader.
    state.Type = FileTypeWav;
    ReadWaveFile(state, source);
    // The source itself tells whether the failure was met. A round with enough reads has to give
    // the complete result, and any other must leave no type and no cues, even if some were already
    // read.
    if (source.ioError() != 0) {
      EXPECT_EQ(state.Type, FileTypeNone);
      EXPECT_EQ(state.cues.cueCount(), 0);
    } else {
      EXPECT_EQ(state.Type, FileTypeWav);
      EXPECT_EQ(state.infoTitle, u"t");
    }
  }
}

}  // namespace
}  // namespace audioinfo::test

namespace audioinfo::test {
namespace {

// The limit applies to the list as a whole, not to each chunk: neither chunk reaches it alone, but
// together they pass it by about 20 cues.
TEST(WaveReaderCap, CueChunksTogetherGiveAtMostTheCap) {
  // Two "cue " chunks, with a text between them that makes the first cue
  // current, so the second chunk's cues go into the middle of the list.
  std::vector<std::uint32_t> positions(kMaxWaveCues / 2 + 10);
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<std::uint32_t>(i);
  const Bytes file = Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8), Chunk("data", Bytes(2, 0)),
                                   CueChunk(positions), AdtlList({CueTextChunk("labl", 1, "x")}),
                                   CueChunk(positions)});
  MemoryByteSource source(file);
  AudioState state;
  state.Type = FileTypeWav;
  ReadWaveFile(state, source);
  // Equal to the cap, not merely below it: the second chunk is taken in part, up to the limit, and
  // the file is not refused for the rest.
  EXPECT_EQ(state.cues.cueCount(), kMaxWaveCues);
}

}  // namespace
}  // namespace audioinfo::test
