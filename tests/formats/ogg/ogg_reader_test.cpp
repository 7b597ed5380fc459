// Properties and comments read from streams encoded here with libvorbisenc.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "support/byte_builder.h"
#include "support/ogg_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// The tests here encode small streams, write them to a temporary file and check the state that the
// reader fills from it. Most go through one helper, which resets the state and sets its type
// before the read. They cover properties, chained files, the mapping and parsing of tags, text
// encodings and the reset after input that is no usable Vorbis stream. The last test takes the
// same path through the public object, using one object for a good file and then a bad one.
void ReadBytesAsOgg(const Bytes& bytes, AudioState& state, const TempDir& dir) {
  std::string path = dir.File("song.ogg");
  WriteBytes(path, bytes);
  state.ResetState();
  state.Type = FileTypeOggVorbis;
  ReadOggVorbisFile(state, path);
}

VorbisStreamOptions WithComments(std::vector<std::string> comments) {
  VorbisStreamOptions options;
  options.samples = 800;
  options.comments = std::move(comments);
  return options;
}

// The nominal bit rate goes into the stream in bits per second, while the expected bitrate is in
// Kbps and the duration in milliseconds.
struct PropertyCase {
  const char* name;
  int channels;
  long rate;
  std::int64_t samples;
  std::optional<std::int32_t> nominal;
  std::int32_t bitrate;
  std::int32_t duration;
  const char* formatString;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of a dump
// of its bytes.
void PrintTo(const PropertyCase& c, std::ostream* os) { *os << c.name; }

class OggPropertiesTest : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(OggPropertiesTest, ReadsIdentificationHeaderAndLength) {
  const PropertyCase& c = GetParam();
  VorbisStreamOptions options;
  options.channels = c.channels;
  options.rate = c.rate;
  options.samples = c.samples;
  options.nominalBitrate = c.nominal;
  Bytes file = EncodeVorbis(options);
  TempDir dir;
  AudioState state;
  ReadBytesAsOgg(file, state, dir);
  EXPECT_EQ(state.Type, FileTypeOggVorbis);
  EXPECT_EQ(state.Frequency, c.rate);
  EXPECT_EQ(state.Channels, c.channels);
  EXPECT_EQ(state.Samples, c.samples);
  EXPECT_EQ(state.Bitrate, c.bitrate);
  EXPECT_EQ(state.Duration, c.duration);
  EXPECT_EQ(state.FormatTag, 1);
  EXPECT_EQ(state.BitsPerSample, 16);
  // Size counts the whole file, headers included, not just the audio.
  EXPECT_EQ(state.Size, static_cast<std::int32_t>(file.size()));
  EXPECT_EQ(state.FormatText(), c.formatString);
}

// Bit rates are cut: 127999 gives 127. Durations round to the nearest millisecond: 441001 samples
// at 44100 Hz are 10000.02 ms and give 10000, while 441023 are 10000.52 ms and give 10001. More
// than two channels still read as Stereo in the text, though Channels holds the true count.
INSTANTIATE_TEST_SUITE_P(
    Cases, OggPropertiesTest,
    ::testing::Values(
        PropertyCase{"Mono96k", 1, 44100, 4410, 96000, 96, 100, "Ogg Vorbis 44100 Hz; Mono; 96 Kbps; "},
        PropertyCase{"SixChannelsSayStereo", 6, 44100, 4410, 192000, 192, 100,
                     "Ogg Vorbis 44100 Hz; Stereo; 192 Kbps; "},
        PropertyCase{"StereoAt8k", 2, 8000, 8000, 32000, 32, 1000, "Ogg Vorbis 8000 Hz; Stereo; 32 Kbps; "},
        PropertyCase{"NominalZero", 1, 8000, 800, 0, 0, 100, "Ogg Vorbis 8000 Hz; Mono; 0 Kbps; "},
        PropertyCase{"NominalUnset", 1, 8000, 800, -1, 0, 100, "Ogg Vorbis 8000 Hz; Mono; 0 Kbps; "},
        PropertyCase{"BitrateTruncates", 1, 8000, 800, 127999, 127, 100, "Ogg Vorbis 8000 Hz; Mono; 127 Kbps; "},
        PropertyCase{"DurationExact", 1, 44100, 441001, 64000, 64, 10000, "Ogg Vorbis 44100 Hz; Mono; 64 Kbps; "},
        PropertyCase{"DurationRoundsUp", 1, 44100, 441023, 64000, 64, 10001,
                     "Ogg Vorbis 44100 Hz; Mono; 64 Kbps; "}),
    [](const auto& param) { return std::string(param.param.name); });

// The links differ in channels, rate, bit rate and tags, so each check below shows which link a
// value came from. Only the length spans both, and it is turned into time at the first link's
// rate, even for the samples of the second.
TEST(OggReaderTest, ChainedFileTakesFirstLinkValuesAndWholeLength) {
  VorbisStreamOptions first;
  first.samples = 8000;
  first.nominalBitrate = 24000;
  first.comments = {"TITLE=first"};
  VorbisStreamOptions second;
  second.channels = 2;
  second.rate = 22050;
  second.samples = 22050;
  second.nominalBitrate = 80000;
  second.serial = 0x5678;
  second.comments = {"TITLE=second", "ARTIST=later"};
  Bytes file = EncodeVorbis(first);
  Bytes tail = EncodeVorbis(second);
  file.insert(file.end(), tail.begin(), tail.end());
  TempDir dir;
  AudioState state;
  ReadBytesAsOgg(file, state, dir);
  EXPECT_EQ(state.Frequency, 8000);
  EXPECT_EQ(state.Channels, 1);
  EXPECT_EQ(state.Bitrate, 24);
  EXPECT_EQ(state.Samples, 8000 + 22050);
  EXPECT_EQ(state.Duration, 3756);  // 30050 samples at 8000 Hz: 3756.25 ms
  EXPECT_EQ(state.infoTitle, u"first");
  // The artist stands only in the second link and must not fill the gap in the first.
  EXPECT_EQ(state.infoArtist, u"");
}

// Each of the twelve keys lands in its field, whatever the case of the name.
struct KeyCase {
  const char* comment;
  // A predicate, because the fields differ in type and GENRE sets two of them.
  std::function<bool(const AudioState&)> check;
};

TEST(OggReaderTest, EveryKeyFillsItsField) {
  std::vector<KeyCase> cases = {
      {"ALBUM=Al", [](const AudioState& s) { return s.infoAlbum == u"Al"; }},
      {"Copyright=Co", [](const AudioState& s) { return s.infoCopyright == u"Co"; }},
      {"title=Ti", [](const AudioState& s) { return s.infoTitle == u"Ti"; }},
      {"ArTiSt=Ar", [](const AudioState& s) { return s.infoArtist == u"Ar"; }},
      {"GENRE=Rock", [](const AudioState& s) { return s.infoGenreS == u"Rock" && s.infoGenre == 12; }},
      {"DATE=2003-05-01", [](const AudioState& s) { return s.infoYear == 2003; }},
      {"TRACKNUMBER=3/12", [](const AudioState& s) { return s.infoTrack == 3; }},
      {"COMMENT=Cm", [](const AudioState& s) { return s.infoComments == u"Cm"; }},
      {"COMPOSER=Cp", [](const AudioState& s) { return s.infoComposer == u"Cp"; }},
      {"EncodedBy=En", [](const AudioState& s) { return s.infoEncodedBy == u"En"; }},
      {"URL=http://x", [](const AudioState& s) { return s.infoURL == u"http://x"; }},
      {"ORIGINALARTIST=Or", [](const AudioState& s) { return s.infoOriginalArtist == u"Or"; }},
  };
  TempDir dir;
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.comment);
    // A fresh state for each key, so a value left by an earlier case can't satisfy the check.
    AudioState state;
    ReadBytesAsOgg(EncodeVorbis(WithComments({c.comment})), state, dir);
    EXPECT_TRUE(c.check(state));
  }
}

struct NumberCase {
  const char* comment;
  std::int32_t year;
  std::int16_t track;
};

// Leading blanks and a sign are accepted, and parsing stops at the first other character: " -12x"
// gives -12 and "May 2003" gives 0. A year too large for 32 bits stops at 2147483647, whereas a
// track wraps to 16 bits: 70000 - 65536 = 4464.
TEST(OggReaderTest, NumbersComeFromTheStartOfTheValue) {
  const NumberCase cases[] = {
      {"DATE=2003-05-01", 2003, 0}, {"DATE=May 2003", 0, 0},         {"DATE= -12x", -12, 0},
      {"TRACKNUMBER=3/12", 0, 3},   {"TRACKNUMBER=70000", 0, 4464},  {"TRACKNUMBER=", 0, 0},
      {"DATE=99999999999", 2147483647, 0},
  };
  TempDir dir;
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.comment);
    AudioState state;
    ReadBytesAsOgg(EncodeVorbis(WithComments({c.comment})), state, dir);
    EXPECT_EQ(state.infoYear, c.year);
    EXPECT_EQ(state.infoTrack, c.track);
  }
}

TEST(OggReaderTest, FirstOfRepeatedKeysWins) {
  TempDir dir;
  AudioState state;
  // The spellings differ in case on purpose: they count as one key, and the order in the file
  // decides.
  ReadBytesAsOgg(EncodeVorbis(WithComments({"ARTIST=one", "Artist=two", "artist=three"})), state, dir);
  EXPECT_EQ(state.infoArtist, u"one");
}

// Values are UTF-8; one that is not (written by earlier versions of this
// component) reads in the code page, and says so.
TEST(OggReaderTest, ValuesReadAsUtf8WhenValidElseInTheCodePage) {
  struct Case {
    const char* comment;
    std::u16string expected;
    bool utf8;
  };
  // One invalid sequence sends the whole value through the code page, byte by byte: ED A0 80
  // becomes three characters, the last of them the euro sign for 80. In "\x80 euro" the blank also
  // ends the hex escape, which would otherwise take in the e as another digit.
  const Case cases[] = {
      {"TITLE=Caf\xC3\xA9", u"Caf\u00E9", true},
      {"TITLE=Bj\xC3\xB6rk \xE6\x97\xA5\xE6\x9C\xAC", u"Bj\u00F6rk \u65E5\u672C", true},
      {"TITLE=\xF0\x9F\x98\x80", u"\U0001F600", true},
      {"TITLE=plain", u"plain", true},
      {"TITLE=Caf\xE9", u"Caf\u00E9", false},
      {"TITLE=\x80 euro", u"\u20AC euro", false},
      {"TITLE=\xC3", u"\u00C3", false},                   // a cut sequence
      {"TITLE=\xED\xA0\x80", u"\u00ED\u00A0\u20AC", false},  // a surrogate
      {"TITLE=\xC0\xAF", u"\u00C0\u00AF", false},           // an overlong form
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    AudioState state;
    // Findings are gathered only once this is on, so it has to come before the read; the helper's
    // reset doesn't turn it off.
    state.diagnostics.Enable(true);
    ReadBytesAsOgg(EncodeVorbis(WithComments({c.comment})), state, dir);
    EXPECT_EQ(state.infoTitle, c.expected);
    // Valid UTF-8 must leave no finding at all, and the fallback must leave at least one.
    EXPECT_EQ(state.diagnostics.findings().empty(), c.utf8);
  }
}

TEST(OggReaderTest, AbsentKeysKeepResetValuesAndGenreTextSurvives) {
  TempDir dir;
  AudioState state;
  // Set before the helper resets the state, so this text has to survive both the reset and a read
  // that finds no genre.
  state.infoGenreS = u"Earlier";
  VorbisStreamOptions options;
  options.samples = 800;
  options.commentPacket = CommentPacket("vendor", {});
  ReadBytesAsOgg(EncodeVorbis(options), state, dir);
  EXPECT_EQ(state.Type, FileTypeOggVorbis);
  EXPECT_EQ(state.infoTitle, u"");
  EXPECT_EQ(state.infoYear, 0);
  EXPECT_EQ(state.infoTrack, 0);
  // Rock also gives 12, so a genre number of 12 doesn't tell whether the file had a genre; the
  // text does.
  EXPECT_EQ(state.infoGenre, 12);
  EXPECT_EQ(state.infoGenreS, u"Earlier");
}

TEST(OggReaderTest, ThousandsOfCommentsReadSoundly) {
  // Each filler takes 4 bytes of length and 8 of text, together 60000 bytes. The one tag that
  // matters comes last, so a reader that stopped early would miss it.
  std::vector<std::string> comments(5000, "X=filler");
  comments.push_back("ARTIST=at the end");
  TempDir dir;
  AudioState state;
  ReadBytesAsOgg(EncodeVorbis(WithComments(comments)), state, dir);
  EXPECT_EQ(state.Type, FileTypeOggVorbis);
  EXPECT_EQ(state.infoArtist, u"at the end");
}

// Inputs vorbisfile must reject: the reader gives up with the state reset.
std::vector<std::pair<std::string, Bytes>> BadInputs() {
  Bytes good = EncodeVorbis(WithComments({"TITLE=x"}));
  auto pages = SplitPages(good);
  std::vector<std::pair<std::string, Bytes>> inputs;
  inputs.emplace_back("empty", Bytes{});
  inputs.emplace_back("text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  Bytes riff = ByteBuilder().Text("RIFF").U32LE(4).Text("WAVE").Build();
  inputs.emplace_back("riff", riff);
  // An Ogg stream that carries something other than Vorbis.
  Bytes other = ByteBuilder().Text("OpusHead").U8(1).U8(1).U16LE(0).U32LE(48000).U16LE(0).U8(0).Build();
  {
    auto first = pages.front();
    auto otherPages = pages;
    // Keeps the fixed 27 bytes of the real first page, so its serial number still matches the
    // pages that follow, and swaps only the payload.
    Bytes rebuilt(first.bytes.begin(), first.bytes.begin() + 27);
    rebuilt[26] = 1;
    rebuilt.push_back(static_cast<std::uint8_t>(other.size()));
    rebuilt.insert(rebuilt.end(), other.begin(), other.end());
    // The checksum covers the whole page, so sealing comes after the last byte is in place. With a
    // stale one the page would be refused for its checksum, not for its content.
    SealPage(rebuilt);
    otherPages.front().bytes = rebuilt;
    inputs.emplace_back("not-vorbis", JoinPages(otherPages));
  }
  {
    // Stops halfway through the second page, after a complete identification header.
    Bytes truncated(good.begin(), good.begin() + pages[1].offset + static_cast<std::ptrdiff_t>(pages[1].bytes.size() / 2));
    inputs.emplace_back("truncated-in-headers", truncated);
  }
  {
    Bytes corrupt = good;
    // Inverting every bit is sure to change the byte, and the checksum isn't renewed.
    corrupt[static_cast<std::size_t>(pages[1].offset) + 40] ^= 0xFF;
    inputs.emplace_back("corrupt-crc-on-header-page", corrupt);
  }
  {
    VorbisStreamOptions options = WithComments({});
    // The entry claims 1000 bytes but has only the 7 of TITLE=x, so trusting the length would read
    // past the packet.
    options.commentPacket = CommentPacket("vendor", {"TITLE=x"}, std::nullopt, 1000);
    inputs.emplace_back("comment-length-beyond-packet", EncodeVorbis(options));
    // The largest positive 32-bit count: a reader that reserved room for it before checking would
    // ask for a huge amount of memory.
    options.commentPacket = CommentPacket("vendor", {"TITLE=x"}, 0x7FFFFFFF);
    inputs.emplace_back("comment-count-beyond-packet", EncodeVorbis(options));
    Bytes hugeVendor = CommentPacket("vendor", {});
    // The vendor length is stored low byte first in bytes 7 to 10. Changing the outer two turns 6
    // into 0x7F0000FF, about 2.1 billion and still positive as a signed number.
    hugeVendor[7] = 0xFF;
    hugeVendor[10] = 0x7F;
    options.commentPacket = hugeVendor;
    inputs.emplace_back("vendor-length-beyond-packet", EncodeVorbis(options));
  }
  inputs.emplace_back("identification-page-only", pages.front().bytes);
  return inputs;
}

TEST(OggReaderTest, BadInputEndsWithTypeNoneAndResetState) {
  TempDir dir;
  for (const auto& [name, bytes] : BadInputs()) {
    SCOPED_TRACE(name);
    AudioState state;
    // Genre text is the one field here that outlives a failed read, so it is checked for survival
    // while the others are checked for their reset values.
    state.infoGenreS = u"kept";
    ReadBytesAsOgg(bytes, state, dir);
    EXPECT_EQ(state.Type, FileTypeNone);
    EXPECT_EQ(state.Size, 0);
    EXPECT_EQ(state.Frequency, 0);
    EXPECT_EQ(state.FormatText(), "");
    EXPECT_EQ(state.infoGenreS, u"kept");
    // Probes the file the helper has just written; the probe must refuse whatever the full read
    // refuses.
    EXPECT_EQ(ProbeOggVorbisFile(dir.File("song.ogg")), 0);
  }
}

TEST(OggReaderTest, ProbeAnswersOneForVorbisAndZeroOtherwise) {
  TempDir dir;
  WriteBytes(dir.File("a.ogg"), EncodeVorbis(WithComments({})));
  EXPECT_EQ(ProbeOggVorbisFile(dir.File("a.ogg")), 1);
  EXPECT_EQ(ProbeOggVorbisFile(dir.File("missing.ogg")), 0);
  // A folder can't be read as a file and must give 0 just like a missing one.
  EXPECT_EQ(ProbeOggVorbisFile(dir.path()), 0);
}

TEST(OggReaderTest, ThroughTheObject) {
  TempDir dir;
  std::string path = dir.File("x.ogg");
  WriteBytes(path, EncodeVorbis(WithComments({"TITLE=Object", "DATE=1999"})));
  AudioInformation2 object;
  EXPECT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object.Type(), FileTypeOggVorbis);
  EXPECT_EQ(object.infoTitle(), u"Object");
  EXPECT_EQ(object.infoYear(), 1999);
  // Starts as 0, so the 1 expected below can only come from the call.
  VariantBool yes = 0;
  EXPECT_EQ(object.IsOggVorbisFile(HostName(path), yes), S_OK);
  // True is 1 here, not the -1 of COM's VARIANT_TRUE, so callers must not compare with that
  // constant.
  EXPECT_EQ(yes, 1);

  // The same path and the same object again, so values kept from the first file would show up
  // below.
  WriteBytes(path, Bytes{'n', 'o', 't', ' ', 'o', 'g', 'g'});
  // Input that isn't recognised is no error: the call still returns S_OK, and the caller learns of
  // it from the type.
  EXPECT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object.Type(), FileTypeNone);
  EXPECT_EQ(object.Size(), 0);
  EXPECT_EQ(object.IsOggVorbisFile(HostName(path), yes), S_OK);
  EXPECT_EQ(yes, 0);
}

}  // namespace
}  // namespace audioinfo::test
