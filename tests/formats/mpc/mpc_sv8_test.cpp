// Stream version 8 laid out here: the properties from the stream header and
// encoder information, damaged packets, and a leading ID3v2 tag.
#include <gtest/gtest.h>

#include "audioinfo/audio_state.h"
#include "formats/mpc/mpc_file.h"
#include "formats/mpc/mpc_sv8.h"
#include "platform/byte_source.h"
#include "support/ape_builder.h"
#include "support/id3_builder.h"
#include "support/mpc_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Reads from memory, without a file on disk. Diagnostics are turned on before the read, because
// several tests look for what it noted. The type is set first and becomes FileTypeNone when the
// stream is refused.
void Read(const Bytes& file, AudioState& state) {
  MemoryByteSource source(file);
  state.Type = FileTypeMpc;
  state.diagnostics.Enable(true);
  ReadMpcFile(state, source);
}

// Searches the findings by code; meant for a state filled by Read, which turns diagnostics on.
bool Noted(const AudioState& state, const std::string& code) {
  for (const Finding& f : state.diagnostics.findings()) {
    if (f.code == code) return true;
  }
  return false;
}

// What a header should lead to. Here samples counts all channels together, while the header's own
// count is per channel. formatStart is only the beginning of the text, because the bit rate after
// it depends on the size of the built file.
struct PropertyCase {
  const char* name;
  Sv8Header header;
  std::int32_t frequency, channels, samples, duration;
  const char* formatStart;
};

TEST(MpcSv8Test, PropertiesFromTheStreamHeader) {
  auto h = [](std::uint64_t samples, unsigned index, unsigned channels, unsigned profile, std::uint64_t silence = 0) {
    Sv8Header header;
    header.samples = samples;
    header.frequencyIndex = index;
    header.channels = channels;
    header.profile = profile;
    header.beginningSilence = silence;
    return header;
  };
  // In the first row 441000 samples per channel give 882000 for two channels and 10000 ms at 44100
  // Hz. With silence, 45100 - 1000 leaves 44100 samples per channel, so exactly 1000 ms. Eight
  // channels multiply the samples, 8 * 44100 = 352800, but not the duration.
  const PropertyCase cases[] = {
      {"stereo 44100 standard", h(441000, 0, 2, 80), 44100, 2, 882000, 10000, "MPEG Plus SV-8 standard 44,100 kHz; 44100; "},
      {"mono 48000 thumb", h(96000, 1, 1, 64), 48000, 1, 96000, 2000, "MPEG Plus SV-8 thumb 48,000 kHz; 48000; "},
      {"37800 insane", h(37800, 2, 2, 96), 37800, 2, 75600, 1000, "MPEG Plus SV-8 insane 37,800 kHz; 37800; "},
      {"32000 q 8.4 is xtreme", h(16000, 3, 2, 89), 32000, 2, 32000, 500, "MPEG Plus SV-8 xtreme 32,000 kHz; 32000; "},
      {"silence left out", h(44100 + 1000, 0, 2, 80, 1000), 44100, 2, 88200, 1000, "MPEG Plus SV-8 standard "},
      {"no named profile", h(44100, 0, 2, 40), 44100, 2, 88200, 1000, "MPEG Plus SV-8 n.a. 44,100 kHz"},
      {"eight channels", h(44100, 0, 8, 80), 44100, 8, 352800, 1000, "MPEG Plus SV-8 standard "},
  };
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = Sv8Stream(c.header);
    AudioState state;
    Read(file, state);
    ASSERT_EQ(state.Type, FileTypeMpc);
    EXPECT_EQ(state.Frequency, c.frequency);
    EXPECT_EQ(state.Channels, c.channels);
    EXPECT_EQ(state.Samples, c.samples);
    EXPECT_EQ(state.Duration, c.duration);
    // No tag follows these streams, so the whole file is the stream's size.
    EXPECT_EQ(state.Size, static_cast<std::int32_t>(file.size()));
    // Bits per millisecond are kbit/s, and the fraction is cut off. Dividing by the expected
    // duration works because the rows come out at whole milliseconds.
    EXPECT_EQ(state.Bitrate, static_cast<std::int32_t>(file.size() * 8 / static_cast<double>(c.duration)));
    EXPECT_EQ(state.FormatText().substr(0, std::string_view(c.formatStart).size()), c.formatStart);
    EXPECT_TRUE(state.FormatText().ends_with(" Kbps; VBR"));
    EXPECT_EQ(state.BitsPerSample, 16);
    // The probe has to agree with the full reading: 1 here, 0 for the refused streams below.
    EXPECT_EQ(ProbeMpcFile(MemoryByteSource(file)), 1);
  }
}

TEST(MpcSv8Test, WithoutEncoderInformationTheProfileHasNoName) {
  Sv8Header header;
  // The profile comes from the encoder information packet; without it the stream is still read,
  // but the name becomes "n.a.".
  header.encoderInfo = false;
  header.replayGain = false;
  AudioState state;
  Read(Sv8Stream(header), state);
  EXPECT_EQ(state.FormatText().substr(0, 20), "MPEG Plus SV-8 n.a. ");
}

// A duration of 0 must not be divided by: the bit rate is 0, and with that "VBR" is left off the
// text.
TEST(MpcSv8Test, NoSamplesGiveNoDurationNorBitrate) {
  Sv8Header header;
  header.samples = 0;
  AudioState state;
  Read(Sv8Stream(header), state);
  ASSERT_EQ(state.Type, FileTypeMpc);
  EXPECT_EQ(state.Duration, 0);
  EXPECT_EQ(state.Bitrate, 0);
  EXPECT_EQ(state.Samples, 0);
  EXPECT_FALSE(state.FormatText().ends_with("VBR"));
}

TEST(MpcSv8Test, RefusedStreamsSayWhy) {
  Sv8Header noFrequency;
  noFrequency.frequencyIndex = 5;
  Sv8Header version9;
  version9.streamVersion = 9;
  Bytes overrun = Sv8Stream(Sv8Header{});
  overrun[5] = 0x8F;  // the stream header's size: many bytes more
  overrun[6] = 0xFF;
  // A well-formed audio packet right after the magic: without a stream header before it there is
  // nothing to take properties from.
  Bytes noHeader = Concat(Bytes{'M', 'P', 'C', 'K'}, Sv8PacketBytes("AP", Bytes(100, 1)));
  Bytes badKey = Sv8Stream(Sv8Header{});
  // Byte 4, right after the magic, is the first letter of the packet's key. Lower case is not
  // accepted there.
  badKey[4] = 's';
  const std::pair<const char*, Bytes> cases[] = {
      {"0 Hz", Sv8Stream(noFrequency)},
      {"version 9", Sv8Stream(version9)},
      {"packet past the file", overrun},
      {"no stream header", noHeader},
      {"packet key not letters", badKey},
      {"magic only", {'M', 'P', 'C', 'K'}},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    AudioState state;
    Read(file, state);
    EXPECT_EQ(state.Type, FileTypeNone);
    EXPECT_EQ(state.Frequency, 0);
    // A refusal has to leave at least one finding that explains it; which one is not checked.
    EXPECT_FALSE(state.diagnostics.findings().empty());
    EXPECT_EQ(ProbeMpcFile(MemoryByteSource(file)), 0);
  }
}

TEST(MpcSv8Test, DamagedHeaderCrcIsNotedNotRefused) {
  Sv8Header header;
  header.damageCrc = true;
  AudioState state;
  Read(Sv8Stream(header), state);
  EXPECT_EQ(state.Type, FileTypeMpc);
  // The checksum is reported but does not decide: the properties are still used.
  EXPECT_TRUE(Noted(state, "mpc-header-crc"));
}

// A packet's size counts its key and the size field too, and the field has 7 bits of number per
// byte. A payload of 124 gives 2 + 1 + 124 = 127, the largest for one byte; 125 needs a second
// byte and gives 129. The payloads of 16381 and above need a third or more.
TEST(MpcSv8Test, PacketHeaderSizes) {
  for (std::uint64_t payload : {0u, 1u, 124u, 125u, 126u, 16381u, 16382u, 2000000u}) {
    Bytes packet = Sv8PacketBytes("AP", Bytes(payload, 0));
    ByteCursor c(packet);
    std::optional<Sv8Packet> parsed = ParseSv8PacketHeader(c, 100);
    ASSERT_TRUE(parsed) << payload;
    // The offset is the position passed in, not the cursor's own, so a packet can be parsed from a
    // buffer cut out of the file.
    EXPECT_EQ(parsed->offset, 100);
    EXPECT_EQ(parsed->size, static_cast<std::int64_t>(packet.size())) << payload;
    EXPECT_EQ(parsed->headerSize + static_cast<std::int64_t>(payload), parsed->size);
  }
  Bytes tooShort = {'A', 'P', 1};  // a size below the header's own
  ByteCursor c(tooShort);
  // The smallest header is 3 bytes, two of key and one of size, so a size of 1 would make the next
  // packet start inside this one.
  EXPECT_FALSE(ParseSv8PacketHeader(c, 0));
  Bytes endless = {'A', 'P', 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  ByteCursor e(endless);
  // All ten size bytes have the top bit set, which says that another follows. The parser must give
  // up instead of reading on or overflowing the number.
  EXPECT_FALSE(ParseSv8PacketHeader(e, 0));
}

// A stream after an ID3v2 tag: the header follows the tag, and the tag's
// bytes are not the stream's.
TEST(MpcSv8Test, LeadingId3v2TagIsSkipped) {
  Bytes id3 = Id3v2TagBytes(Id3v2TextFrame("TIT2", "ignored"), 100);
  Sv8Header header;
  Bytes stream = Sv8Stream(header);
  AudioState state;
  Read(Concat(id3, stream), state);
  ASSERT_EQ(state.Type, FileTypeMpc);
  // The size is that of the stream alone, so the bit rate does not count the tag in front.
  EXPECT_EQ(state.Size, static_cast<std::int32_t>(stream.size()));
  EXPECT_EQ(state.Samples, 882000);
  EXPECT_TRUE(Noted(state, "id3v2-skipped"));

  // The same tag before a version 7 stream: the skip happens for both kinds of header.
  Sv7Header sv7;
  sv7.frames = 1000;
  Bytes seven = Sv7Stream(sv7, 30000);
  AudioState older;
  Read(Concat(id3, seven), older);
  ASSERT_EQ(older.Type, FileTypeMpc);
  EXPECT_EQ(older.Samples, 1000 * 2304);
  EXPECT_EQ(older.Size, 30000);

  // A tag that claims more than the file holds is not skipped.
  Bytes huge = Id3v2TagBytesRawSize({0x7F, 0x7F, 0x7F, 0x7F}, {});
  AudioState refused;
  // The four size bytes carry 7 bits each, so 0x7F four times claims 268435455 bytes. The stream
  // that really follows is not searched for, and the file is refused.
  Read(Concat(huge, stream), refused);
  EXPECT_EQ(refused.Type, FileTypeNone);
}

TEST(MpcSv8Test, TextFromTheApeTag) {
  Bytes file = Concat(Sv8Stream(Sv8Header{}),
                      ApeTagBytes({{ApeText("Title", "T\xC3\xADtulo \xE6\x97\xA5\xE6\x9C\xAC"), ApeText("Artist", "A"),
                                    ApeText("Year", "1999"), ApeText("Track", "4")}}));
  AudioState state;
  Read(file, state);
  EXPECT_EQ(state.infoTitle, u"T\u00EDtulo \u65E5\u672C");
  EXPECT_EQ(state.infoArtist, u"A");
  EXPECT_EQ(state.infoYear, 1999);
  EXPECT_EQ(state.infoTrack, 4);
}

// Goes through read, change, save and read again. The audio bytes must be the same at the start of
// the file, and the new tag must come directly after them, as the size read back shows.
TEST(MpcSv8Test, AStreamWithoutTagsGetsAnApeTag) {
  TempDir dir;
  std::string path = dir.File("song.mpc");
  const Bytes stream = Sv8Stream(Sv8Header{});
  WriteBytes(path, stream);
  AudioState state;
  state.Type = FileTypeMpc;
  ReadMpcFile(state, path);
  // The last character needs a surrogate pair in UTF-16, so the save has to join the two halves to
  // write it as UTF-8.
  state.infoTitle = u"\u65E5\u672C \U0001F600";
  state.infoYear = 2020;
  ASSERT_TRUE(WriteMpcFile(state, path).ok());
  Bytes saved = ReadBytes(path);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(stream.size())), stream);
  // The APEv2 tag ends the file: no ID3v1 tag is added to a version 8 stream.
  EXPECT_EQ(std::string(saved.end() - 32, saved.end() - 24), "APETAGEX");
  AudioState back;
  Read(saved, back);
  EXPECT_EQ(back.infoTitle, state.infoTitle);  // from the APEv2 tag, whole
  EXPECT_EQ(back.infoYear, 2020);
  EXPECT_EQ(back.Size, static_cast<std::int32_t>(stream.size()));
  // Saving what was just read must not change a byte, so repeated saves neither grow the file nor
  // reorder its tag.
  ASSERT_TRUE(WriteMpcFile(back, path).ok());
  EXPECT_EQ(ReadBytes(path), saved);
}

// After an APEv2 tag an ID3v1 tag makes ffmpeg take the APEv2 tag for a last
// frame of audio: one is kept up to date where a stream has it, never added.
TEST(MpcSv8Test, AnId3v1TagIsKeptButNeverAdded) {
  const Bytes stream = Sv8Stream(Sv8Header{});
  const Bytes ape = ApeTagBytes({{ApeText("Title", "Old"), ApeText("Artist", "A")}});
  for (bool withId3v1 : {false, true}) {
    SCOPED_TRACE(withId3v1);
    TempDir dir;
    std::string path = dir.File("song.mpc");
    // With both tags present the APEv2 tag comes first and the ID3v1 tag takes the last 128 bytes.
    WriteBytes(path, withId3v1 ? Concat(Concat(stream, ape), Id3v1Bytes({.title = "Old"})) : Concat(stream, ape));
    AudioState state;
    state.Type = FileTypeMpc;
    ReadMpcFile(state, path);
    state.infoTitle = u"New";
    ASSERT_TRUE(WriteMpcFile(state, path).ok());
    Bytes saved = ReadBytes(path);
    // The end of the APEv2 tag: the end of the file, or 128 bytes earlier with an ID3v1 tag behind
    // it. An added ID3v1 tag would move the footer away from where it is looked for.
    const std::size_t apeEnd = saved.size() - (withId3v1 ? 128 : 0);
    EXPECT_EQ(std::string(saved.begin() + static_cast<std::ptrdiff_t>(apeEnd) - 32,
                          saved.begin() + static_cast<std::ptrdiff_t>(apeEnd) - 24),
              "APETAGEX");
    if (withId3v1) {
      // The title field follows the three letters directly, so six bytes show both the tag and its
      // new title.
      EXPECT_EQ(std::string(saved.end() - 128, saved.end() - 122), "TAGNew");
    }
  }
}

// A stream with only an ID3v1 tag gets an APEv2 tag before it, without the
// header: after "MPCK" packets, "APETAGEX" reads as an audio packet ("AP").
TEST(MpcSv8Test, ANewApeTagBeforeId3v1HasNoHeader) {
  const Bytes stream = Sv8Stream(Sv8Header{});
  TempDir dir;
  std::string path = dir.File("song.mpc");
  // The text starts out in the ID3v1 tag alone, so the state is filled from there.
  WriteBytes(path, Concat(stream, Id3v1Bytes({.title = "Old", .artist = "A"})));
  AudioState state;
  state.Type = FileTypeMpc;
  ReadMpcFile(state, path);
  ASSERT_EQ(state.infoTitle, u"Old");
  state.infoTitle = u"New \u65E5\u672C";
  ASSERT_TRUE(WriteMpcFile(state, path).ok());
  Bytes saved = ReadBytes(path);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(stream.size())), stream);
  // The two bytes after the stream are where a decoder looks for the next packet's key.
  EXPECT_NE(std::string(saved.begin() + static_cast<std::ptrdiff_t>(stream.size()),
                        saved.begin() + static_cast<std::ptrdiff_t>(stream.size()) + 2),
            "AP");
  // An APEv2 footer is 32 bytes long and starts with "APETAGEX". Here it lies directly before the
  // 128 bytes of the ID3v1 tag.
  EXPECT_EQ(std::string(saved.end() - 128 - 32, saved.end() - 128 - 24), "APETAGEX");
  EXPECT_EQ(std::string(saved.end() - 128, saved.end() - 125), "TAG");
  AudioState back;
  Read(saved, back);
  EXPECT_EQ(back.infoTitle, state.infoTitle);
  // The artist was not changed, yet it has to survive the save next to the new title.
  EXPECT_EQ(back.infoArtist, u"A");
  EXPECT_EQ(back.Size, static_cast<std::int32_t>(stream.size()));
}

// "TAG" 128 bytes before the end of a file that an APEv2 tag ends is part of
// an item, not an ID3v1 tag: the save adds none.
TEST(MpcSv8Test, TagBytesInsideTheApeTagAreNoId3v1Tag) {
  // The footer takes the last 32 bytes, so the position 128 bytes before the end is 96 bytes into
  // the items from behind. A cover of 400 bytes is long enough to cover it.
  Bytes cover(400, 0x55);
  Bytes tag = ApeTagBytes({{ApeText("Title", "Old"), ApeBinary("Cover Art (Front)", cover)}});
  // Put "TAG" 128 bytes before the end, inside the cover's bytes.
  tag[tag.size() - 128] = 'T';
  tag[tag.size() - 127] = 'A';
  tag[tag.size() - 126] = 'G';
  TempDir dir;
  std::string path = dir.File("song.mpc");
  const Bytes stream = Sv8Stream(Sv8Header{});
  WriteBytes(path, Concat(stream, tag));
  AudioState state;
  state.Type = FileTypeMpc;
  ReadMpcFile(state, path);
  ASSERT_EQ(state.Type, FileTypeMpc);
  EXPECT_EQ(state.infoTitle, u"Old");
  // The whole APEv2 tag is left out of the size, not just the 128 bytes that look like an ID3v1
  // tag.
  EXPECT_EQ(state.Size, static_cast<std::int32_t>(stream.size()));
  state.infoTitle = u"New";
  ASSERT_TRUE(WriteMpcFile(state, path).ok());
  Bytes saved = ReadBytes(path);
  // The footer still ends the file, so the letters inside the cover did not lead to an ID3v1 tag
  // being written.
  EXPECT_EQ(std::string(saved.end() - 32, saved.end() - 24), "APETAGEX");
}

}  // namespace
}  // namespace audioinfo::test
