// Reading the first audio stream of AVI files through the object, and
// their INFO list as the tag model's entries (read only).
#include <gtest/gtest.h>

#include "audioinfo/audio_information.h"
#include "formats/riff/avi_reader.h"
#include "support/byte_builder.h"
#include "support/ogg_tools.h"
#include "support/peer_tools.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

// Builds small AVI files in memory, has them read by an AudioInformation2 object and checks the
// properties and tags it reports. Read stores the bytes in the temporary directory, remembers the
// path and returns a reference to the object's own state; IsAvi then probes that same path, so it
// needs a Read first. Since the reference shows the live state, results of one Read must be
// checked before the next one. Read expects S_OK even for content that is no AVI; what was
// recognised shows in the fields.
class AviReaderTest : public ::testing::Test {
 protected:
  const AudioState& Read(const Bytes& bytes, const std::string& name = "a.avi") {
    path_ = dir_.File(name);
    WriteBytes(path_, bytes);
    EXPECT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
    return object_.state();
  }
  VariantBool IsAvi() {
    // Starts at a value that is neither of the two answers, so a call that returns S_OK without
    // setting the result is noticed.
    VariantBool result = 7;
    EXPECT_EQ(object_.IsAVIFile(HostName(path_), result), S_OK);
    return result;
  }

  TempDir dir_;
  std::string path_;
  AudioInformation2 object_;
};

// The numbers agree with each other: 2 channels of 16 bits make blocks of 4 bytes, and 44100
// blocks a second make 176400 bytes.
const Bytes kPcm = WaveFormat(1, 2, 44100, 176400, 4, 16);

// The audio comes second, so the reader has to pass over the video stream. Its length counts
// blocks: 441000 * 4 = 1764000 bytes, 441000 / 44100 = 10 seconds, and 176400 * 8 gives the bit
// rate.
TEST_F(AviReaderTest, PcmStreamGivesItsProperties) {
  const AudioState& s = Read(AviFile({{"vids", 250, Bytes(40, 0)}, {"auds", 441000, kPcm}}));
  EXPECT_EQ(s.Type, FileTypeAvi);
  EXPECT_EQ(s.Size, 1764000);
  EXPECT_EQ(s.Samples, 441000);
  EXPECT_EQ(s.Duration, 10000);
  EXPECT_EQ(s.Bitrate, 1411200);
  EXPECT_EQ(s.FormatTag, 1);
  EXPECT_EQ(s.Channels, 2);
  EXPECT_EQ(s.BitsPerSample, 16);
  EXPECT_EQ(s.Frequency, 44100);
  EXPECT_EQ(s.FormatText(), "PCM 44,100 kHz, 16 Bit, Stereo");
  EXPECT_EQ(IsAvi(), kTrue);
}

TEST_F(AviReaderTest, FirstOfSeveralAudioStreamsDescribesTheFile) {
  // A mono block of 512 bytes has a 4-byte header that carries one sample, then two samples in
  // each byte: (512 - 4) * 2 + 1 = 1017. Ten blocks make 5120 bytes and 10170 samples. The state
  // gives the decoded width of 16 bits, the text the stored 4.
  Bytes ima = ByteBuilder().Bytes(WaveFormat(0x11, 1, 22050, 11100, 512, 4, 2)).U16LE(1017).Build();
  const AudioState& s = Read(AviFile({{"auds", 10, ima}, {"auds", 441000, kPcm}}));
  EXPECT_EQ(s.FormatTag, 0x11);
  EXPECT_EQ(s.Size, 5120);
  EXPECT_EQ(s.Samples, 10170);
  EXPECT_EQ(s.BitsPerSample, 16);
  EXPECT_EQ(s.FormatText(), "IMA ADPCM 22,050 kHz, 4 Bit, Mono");
}

TEST_F(AviReaderTest, WaveAndAviWithTheSameFormatReadTheSameText) {
  std::string wav = dir_.File("same.wav");
  WriteBytes(wav, Riff("WAVE", {FormatChunk(6, 1, 8000, 8000, 1, 8), Chunk("data", Bytes(80, 0))}));
  ASSERT_EQ(object_.GetAudioInformation(HostName(wav)), S_OK);
  // Copied into a string of its own, because the second read below replaces the state that the
  // text comes from.
  const std::string text(object_.state().FormatText());
  EXPECT_FALSE(text.empty());
  const AudioState& s = Read(AviFile({{"auds", 80, WaveFormat(6, 1, 8000, 8000, 1, 8, 0)}}));
  EXPECT_EQ(s.FormatText(), text);
  EXPECT_EQ(s.Samples, 80);
}

// Reading and probing differ here: the file is typed as AVI with its full size, but the probe says
// yes only when there is an audio stream.
TEST_F(AviReaderTest, VideoOnlyKeepsTheFileSizeAndIsNoAviForTheProbes) {
  Bytes file = AviFile({{"vids", 250, Bytes(40, 0)}});
  const AudioState& s = Read(file);
  EXPECT_EQ(s.Type, FileTypeAvi);
  EXPECT_EQ(s.Size, static_cast<std::int32_t>(file.size()));
  EXPECT_EQ(s.Frequency, 0);
  EXPECT_EQ(s.Samples, 0);
  EXPECT_EQ(IsAvi(), kFalse);
}

TEST_F(AviReaderTest, FilesThatAreNotAviKeepTheResetState) {
  const Bytes cases[] = {
      ByteBuilder().Text("plain text").Build(),
      Riff("WAVE", {Chunk("fmt ", Bytes(4, 0))}),  // a RIFF form, neither AVI nor a readable WAV
      AviFile({{"auds", 100, {}}}),                  // no format chunk
  };
  for (const Bytes& bytes : cases) {
    const AudioState& s = Read(bytes);
    // The type is AVI for all three cases, so it doesn't tell that the content was understood; the
    // zero frequency and format tag show that nothing was taken from it.
    EXPECT_EQ(s.Type, FileTypeAvi);
    EXPECT_EQ(s.Size, static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(s.Frequency, 0);
    EXPECT_EQ(s.FormatTag, 0);
  }
}

// The length and block size are still used, 100 * 4 = 400, while the fields that describe the
// format stay at zero. The probe answers yes all the same.
TEST_F(AviReaderTest, UndecodableFormatSetsOnlyTheSize) {
  const AudioState& s = Read(AviFile({{"auds", 100, WaveFormat(0x1234, 2, 44100, 1000, 4, 16, 0)}}));
  EXPECT_EQ(s.Size, 400);
  EXPECT_EQ(s.FormatTag, 0);
  EXPECT_EQ(s.Frequency, 0);
  EXPECT_EQ(IsAvi(), kTrue);
}

TEST_F(AviReaderTest, ZeroBlockAlignOrHugeLengthStaySafe) {
  const AudioState& a = Read(AviFile({{"auds", 441000, WaveFormat(1, 2, 44100, 176400, 0, 16, 0)}}));
  EXPECT_EQ(a.Size, 0);
  EXPECT_EQ(a.Samples, 0);
  EXPECT_EQ(a.FormatText(), "");
  const AudioState& b = Read(AviFile({{"auds", 0xFFFFFFFFu, WaveFormat(1, 2, 44100, 176400, 4, 16, 0)}}));
  // Size and Samples stay at the largest value they hold; the duration comes from the whole count.
  EXPECT_EQ(b.Size, 0x7FFFFFFF);
  EXPECT_EQ(b.Samples, 0x7FFFFFFF);
  // 4294967295 / 44100 seconds, rounded to the millisecond. Worked out from the capped sample
  // count it would be only about half, 48695774.
  EXPECT_EQ(b.Duration, 97391549);
}

TEST_F(AviReaderTest, AudioSearchReachesAviAndEndsThere) {
  Read(AviFile({{"auds", 4, kPcm}}), "x.dat");
  VariantBool result = 0;
  EXPECT_EQ(object_.IsAudioFile(HostName(path_), result), S_OK);
  EXPECT_EQ(result, kTrue);
  // The result still holds kTrue from the first probe, so the second one has to set it to false
  // itself.
  Read(ByteBuilder().Text("just text").Build(), "x.txt");
  EXPECT_EQ(object_.IsAudioFile(HostName(path_), result), S_OK);
  EXPECT_EQ(result, kFalse);
  EXPECT_EQ(object_.Type(), FileTypeNone);
}

// VBR MP3 as ffmpeg stores it: every data chunk one frame of 1152 samples
// (dwScale / dwRate = 1152 / 44100 s), dwSampleSize 0, nBlockAlign 1152.
AviStreamFixture VbrMp3(std::vector<std::uint32_t> frames) {
  Bytes mp3 = ByteBuilder().Bytes(WaveFormat(0x55, 2, 44100, 0, 1152, 0, 12)).U16LE(1).U32LE(2).U16LE(1152)
                  .U16LE(1).U16LE(1393).Build();
  // 32 / 1225 is 1152 / 44100 divided through by 36. The count must be read before the vector is
  // moved away; a braced list is evaluated from left to right, so this order is safe to rely on
  // and must be kept.
  return {"auds", static_cast<std::uint32_t>(frames.size()), mp3, 32, 1225, 0, std::move(frames)};
}

TEST_F(AviReaderTest, VbrMp3TakesItsLengthFromTheStreamsChunks) {
  // One frame differs in size, so Size is right only if the chunks are added up: 77 * 417 + 1044 =
  // 33153, where 78 blocks of 1152 would give 89856. The video's chunks must stay out of the sum.
  // The duration is 89856 / 44100 seconds, rounded to 2038 ms.
  std::vector<std::uint32_t> frames(78, 417);
  frames[5] = 1044;
  const AviStreamFixture video{"vids", 10, Bytes(40, 0), 1, 5, 0, {30, 30}};
  for (AviIndex index : {AviIndex::Legacy, AviIndex::None}) {
    SCOPED_TRACE(index == AviIndex::Legacy ? "index" : "movie list");
    const AudioState& s = Read(AviFile({video, VbrMp3(frames)}, index));
    EXPECT_EQ(s.FormatTag, 0x55);
    EXPECT_EQ(s.Size, 77 * 417 + 1044);
    EXPECT_EQ(s.Samples, 78 * 1152);
    EXPECT_EQ(s.Duration, 2038);
    EXPECT_EQ(s.Frequency, 44100);
  }
}

// ffmpeg writing to a pipe: the RIFF and "movi" sizes stay all ones, no
// index follows, and each stream header keeps the placeholder length 2^30.
Bytes AsWrittenToAPipe(Bytes file) {
  auto patch = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  patch(4, 0xFFFFFFFFu);
  // The view looks into the buffer of file itself. That works because patch only overwrites bytes;
  // anything that changed the size could leave the view dangling.
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  // A list is stored as "LIST", its size and then its type, so the size lies in the four bytes
  // before "movi".
  patch(text.find("movi") - 4, 0xFFFFFFFFu);
  for (std::size_t at = text.find("strh"); at != std::string_view::npos; at = text.find("strh", at + 1)) {
    // Eight bytes for the chunk's name and size, then 32 into the stream header, where the length
    // field lies.
    patch(at + 8 + 32, 1u << 30);
  }
  return file;
}

TEST_F(AviReaderTest, AFileWrittenToAPipeTakesItsLengthFromTheStreamsChunks) {
  const AviStreamFixture video{"vids", 10, Bytes(40, 0), 1, 5, 0, {30, 30}};
  std::vector<std::uint32_t> frames(78, 417);
  const AudioState& vbr = Read(AsWrittenToAPipe(AviFile({video, VbrMp3(frames)}, AviIndex::None)));
  EXPECT_EQ(vbr.Size, 78 * 417);
  EXPECT_EQ(vbr.Samples, 78 * 1152);
  EXPECT_EQ(vbr.Duration, 2038);
  // The chunks hold 17640 + 17640 + 8820 = 44100 bytes, which at 4 bytes a block are 11025 samples
  // or 250 ms. Neither the 100 given here nor the placeholder written over it may show in the
  // result.
  const AviStreamFixture pcm{"auds", 100, kPcm, 1, 44100, 4, {17640, 17640, 8820}};
  const AudioState& s = Read(AsWrittenToAPipe(AviFile({video, pcm}, AviIndex::None)));
  EXPECT_EQ(s.Size, 44100);
  EXPECT_EQ(s.Samples, 11025);
  EXPECT_EQ(s.Duration, 250);
  EXPECT_EQ(IsAvi(), kTrue);
}

TEST_F(AviReaderTest, VbrStreamWithoutChunksKeepsTheHeadersLength) {
  // A header list and nothing else: no movie data and no index to add up. The header's 10 blocks
  // of 1152 bytes are all there is to go by, hence 11520, and a finding records that the index was
  // missing.
  Bytes file = Riff("AVI ", {List("LIST", "hdrl", {List("LIST", "strl", {Chunk("strh", ByteBuilder().Text("auds")
      .Zeros(16).U32LE(1152).U32LE(44100).Zeros(4).U32LE(10).Zeros(8).U32LE(0).Build()),
      Chunk("strf", WaveFormat(0x55, 2, 44100, 16000, 1152, 0, 0))})})});
  object_.put_DiagnosticsEnabled(true);
  const AudioState& s = Read(file);
  EXPECT_EQ(s.Size, 11520);
  bool noted = false;
  for (const Finding& f : object_.Findings()) noted = noted || f.code == "avi-no-index";
  EXPECT_TRUE(noted);
}

// Gives the values of the first entry with exactly this key, or null when there is none. The
// pointer leads into the list passed in, so with a temporary list it may be used only within the
// same expression.
const std::vector<std::string>* ValuesOf(const TagList& tags, const std::string& key) {
  for (const TagEntry& e : tags) {
    if (e.key == key) return &e.values;
  }
  return nullptr;
}

TEST_F(AviReaderTest, TheInfoListIsTheTag) {
  const Bytes info = List("LIST", "INFO", {Chunk("INAM", ZText("Song")), Chunk("IART", ZText("Singer")),
                                           Chunk("IENG", ZText("Eng")), Chunk("IART", ZText("Second")),
                                           Chunk("ISFT", ZText("caf\xC3\xA9"))});
  Read(AviFile({{"vids", 250, Bytes(40, 0)}, {"auds", 441000, kPcm}}, AviIndex::Legacy, {info}));
  EXPECT_EQ(object_.NativeTagKind(), "RIFF INFO");
  // Entries stand in the order in which their keys first appear. The second IART joins the first
  // one as another value, although IENG lies between them in the file.
  const TagList expected = {{"INAM", {"Song"}}, {"IART", {"Singer", "Second"}}, {"IENG", {"Eng"}}, {"ISFT", {"caf\xC3\xA9"}}};
  EXPECT_EQ(object_.NativeTags(), expected);
  ASSERT_NE(ValuesOf(object_.Tags(), "ALBUM"), nullptr);
  EXPECT_EQ(*ValuesOf(object_.Tags(), "ALBUM"), std::vector<std::string>{"Song"});
  // AVI files carry no text for the info properties, and nothing is written to them.
  EXPECT_FALSE(object_.infoAlbum().has_value() && !object_.infoAlbum()->empty());
  EXPECT_FALSE(object_.infoArtist().has_value() && !object_.infoArtist()->empty());
  TagList tags = object_.Tags();
  tags.push_back({"BARCODE", {"1"}});
  std::vector<std::string> notHeld;
  // Only the added entry is reported as not held. The tags that came from the file are passed back
  // unchanged and raise no complaint.
  EXPECT_EQ(object_.SetTags(tags, &notHeld), S_FALSE);
  EXPECT_EQ(notHeld, std::vector<std::string>{"BARCODE"});
  EXPECT_EQ(object_.NativeTagKind(), "RIFF INFO");
}

TEST_F(AviReaderTest, WithoutAnInfoListTheTagIsEmpty) {
  Read(AviFile({{"auds", 441000, kPcm}}));
  EXPECT_EQ(object_.NativeTagKind(), "RIFF INFO");
  EXPECT_TRUE(object_.NativeTags().empty());
}

TEST_F(AviReaderTest, InfoItemsThatRunPastTheirListEndTheList) {
  // The second item claims 400 bytes where one follows. Reading the list must stop there, keep the
  // item before it and still leave the audio format readable.
  Bytes items = ByteBuilder().Bytes(Chunk("INAM", ZText("Song"))).Text("IART").U32LE(400).Text("x").Build();
  Bytes info = ByteBuilder().Text("LIST").U32LE(static_cast<std::uint32_t>(items.size() + 4)).Text("INFO")
                   .Bytes(items).Build();
  // RIFF chunks start at even offsets, so an odd list gets a filler byte that its size field
  // doesn't count.
  if (info.size() & 1) info.push_back(0);
  Read(AviFile({{"auds", 441000, kPcm}}, AviIndex::Legacy, {info}));
  const TagList expected = {{"INAM", {"Song"}}};
  EXPECT_EQ(object_.NativeTags(), expected);
  EXPECT_EQ(object_.Frequency(), 44100);
}

TEST_F(AviReaderTest, FfmpegsInfoListIsRead) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
  const std::string path = dir_.File("ffmpeg.avi");
  int status = -1;
  RunCommand("ffmpeg -v error -y -f lavfi -i 'sine=f=440:d=0.2' -f lavfi -i 'color=c=red:s=16x16:d=0.2' "
             "-c:a pcm_s16le -c:v rawvideo -metadata title=Song -metadata artist=Singer -metadata copyright=Me "
             "-metadata IENG=Eng " + ShellQuote(path), &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(object_.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object_.Frequency(), 44100);
  // Kept in a variable because the loop below takes pointers into it.
  const TagList native = object_.NativeTags();
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"INAM", "Song"}, {"IART", "Singer"}, {"ICOP", "Me"}, {"IENG", "Eng"}}) {
    ASSERT_NE(ValuesOf(native, key), nullptr) << key;
    EXPECT_EQ(*ValuesOf(native, key), std::vector<std::string>{value}) << key;
  }
  ASSERT_NE(ValuesOf(object_.Tags(), "ENCODEDBY"), nullptr);
  // Only the beginning is compared, since the rest of the text depends on the installed ffmpeg.
  EXPECT_EQ(ValuesOf(object_.Tags(), "ENCODEDBY")->front().rfind("Lavf", 0), 0u);
}

}  // namespace
}  // namespace audioinfo::test
