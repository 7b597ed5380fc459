// WAV and AVI files made by real encoders (sox, ffmpeg), checked against
// ffprobe; and WAV files rewritten by us, checked to decode unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "audioinfo/audio_information.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// ffprobe's key=value lines for the first audio stream.
std::map<std::string, std::string> Probe(const std::string& path) {
  int status = 0;
  std::string out = RunCommand("ffprobe -v error -select_streams a:0 -show_entries "
                               "stream=codec_name,codec_tag,sample_rate,channels,bits_per_sample,duration_ts,"
                               "block_align -of default=noprint_wrappers=1 '" + path + "'",
                               &status);
  // An ffprobe failure returns an empty map, which callers must test for before reading fields,
  // since Number can't tell a failed probe from a missing key.
  std::map<std::string, std::string> fields;
  if (status != 0) return fields;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    // Splits at the first '=' only, so a value may itself contain one. Lines without '=' are
    // dropped.
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// A missing key gives -1, which no real count, rate or tag equals, so the comparison fails instead
// of passing by chance. Base 0 lets strtol read both forms ffprobe prints: "0x0055" for codec_tag
// becomes 85, and "44100" stays decimal.
long Number(const std::map<std::string, std::string>& f, const std::string& key) {
  auto it = f.find(key);
  return it == f.end() ? -1 : std::strtol(it->second.c_str(), nullptr, 0);
}

// Decoded audio as ffmpeg sees it, to compare before and after a rewrite.
std::string DecodedDigest(const std::string& path) {
  int status = 0;
  // The md5 muxer hashes the decoded samples of the first audio stream, not the file, so new text
  // or cue chunks leave the digest alone while one changed audio byte does not.
  std::string out = RunCommand("ffmpeg -v error -i '" + path + "' -map 0:a:0 -f md5 - 2>/dev/null", &status);
  return status == 0 ? out : "ffmpeg failed: " + out;
}

// Only the exit status decides. Standard error is folded into the captured output, which is then
// dropped, so a failing encoder shows up as a failed assertion in the caller.
bool Make(const std::string& command) {
  int status = 0;
  RunCommand(command + " 2>&1", &status);
  return status == 0;
}

// Every encoder here gives the exact sample count: PCM, float and G.711 by
// their block size, the compressed formats by their "fact" chunk.
struct Encoding {
  // Also the stem of the file name, and its "ffmpeg" prefix tells CommandFor to put kSine in front
  // of the command.
  const char* name;
  const char* command;  // writes %s
};

// Ends in "sample_rate=" on purpose: the ffmpeg entries below start with the bare rate, which
// completes this argument.
constexpr const char* kSine = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1:sample_rate=";

// The sox entries are whole commands, the ffmpeg ones only tails. Each needs one %s where the
// output path goes.
const Encoding kEncodings[] = {
    {"sox-s16", "sox -n -r 44100 -c 2 -b 16 -e signed-integer %s synth 1 sine 440"},
    {"sox-u8", "sox -n -r 11025 -c 1 -b 8 -e unsigned-integer %s synth 1 sine 440"},
    {"sox-s24", "sox -n -r 48000 -c 2 -b 24 %s synth 1 sine 440"},
    {"sox-s32-6ch", "sox -n -r 48000 -c 6 -b 32 -e signed-integer %s synth 0.5 sine 440"},
    {"sox-float", "sox -n -r 44100 -c 2 -b 32 -e floating-point %s synth 1 sine 440"},
    {"sox-alaw", "sox -n -r 8000 -c 1 -e a-law %s synth 1 sine 440"},
    {"sox-ulaw", "sox -n -r 8000 -c 2 -e u-law %s synth 1 sine 440"},
    {"sox-ima", "sox -n -r 22050 -c 1 -e ima-adpcm %s synth 1 sine 440"},
    {"sox-msadpcm", "sox -n -r 8000 -c 2 -e ms-adpcm %s synth 1 sine 440"},
    {"sox-gsm", "sox -n -r 8000 -c 1 -e gsm-full-rate %s synth 1 sine 440"},
    {"ffmpeg-s16", "44100 -ac 2 -c:a pcm_s16le %s"},
    {"ffmpeg-s24", "48000 -ac 2 -c:a pcm_s24le %s"},
    {"ffmpeg-f32", "44100 -ac 1 -c:a pcm_f32le %s"},
    {"ffmpeg-alaw", "8000 -ac 2 -c:a pcm_alaw %s"},
    {"ffmpeg-mulaw", "8000 -ac 1 -c:a pcm_mulaw %s"},
    {"ffmpeg-msadpcm", "44100 -ac 2 -c:a adpcm_ms %s"},
    {"ffmpeg-ima", "44100 -ac 2 -c:a adpcm_ima_wav %s"},
    {"ffmpeg-gsm", "8000 -ac 1 -c:a gsm_ms %s"},
    {"ffmpeg-mp3", "44100 -ac 2 -c:a libmp3lame -b:a 128k %s"},
    {"ffmpeg-mp2", "48000 -ac 2 -c:a mp2 -b:a 192k %s"},
};

// Builds the shell command for one entry. "44100 -ac 2 -c:a pcm_s16le %s" becomes kSine, then
// "44100 -ac 2 -c:a pcm_s16le", then the path in single quotes, so the path must not contain a
// single quote itself.
std::string CommandFor(const Encoding& e, const std::string& path) {
  std::string command = e.command;
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  if (std::string(e.name).rfind("ffmpeg", 0) == 0) command = kSine + command;
  // An entry without %s would make find return npos and replace throw std::out_of_range.
  return command.replace(command.find("%s"), 2, "'" + path + "'");
}

bool HavePeers() { return HaveTool("sox") && HaveTool("ffmpeg") && HaveTool("ffprobe"); }

// Encodes one tone per table entry and compares what the object reports with what ffprobe reports
// for the same file. The trace names the entry, as one loop covers them all.
TEST(WaveInterop, EncodersAgreeWithFfprobe) {
  if (!HavePeers()) GTEST_SKIP() << "sox, ffmpeg and ffprobe are needed (scripts/packages/riff.txt)";
  TempDir dir;
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    // The ".wav" ending matters: sox and ffmpeg both choose the container from it.
    std::string path = dir.File(std::string(e.name) + ".wav");
    ASSERT_TRUE(Make(CommandFor(e, path)));
    auto probe = Probe(path);
    ASSERT_FALSE(probe.empty());
    // A new object for each entry, so no value can be left over from the previous file.
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    ASSERT_EQ(o.Type(), FileTypeWav);
    EXPECT_EQ(o.Frequency(), Number(probe, "sample_rate"));
    EXPECT_EQ(o.Channels(), Number(probe, "channels"));
    const std::string codec = probe["codec_name"];
    // A-law and mu-law carry ffprobe's "pcm_" prefix too but are stored companded, so they are
    // taken out and expected as 16 bits. The prefix keeps pcm_f32le in, with its 32 bits.
    const bool linear = codec.rfind("pcm_", 0) == 0 && codec != "pcm_alaw" && codec != "pcm_mulaw";
    // ffprobe names the sub-format of an extensible record.
    if (o.FormatTag() == 0xFFFE) {
      // In this table only PCM and float encoders may choose the extensible record; a compressed
      // codec wrapped in one would fail here.
      EXPECT_TRUE(linear);
    } else {
      EXPECT_EQ(o.FormatTag(), Number(probe, "codec_tag"));
    }
    // Linear PCM and float are their own decoded form; every other codec
    // here decodes to 16-bit PCM, as ffmpeg's fixed-point decoders do.
    EXPECT_EQ(o.BitsPerSample(), linear ? Number(probe, "bits_per_sample") : 16);
    EXPECT_FALSE(o.FormatString().value_or(u"").empty());
    // ffprobe counts duration_ts in units of the stream's time base, which for WAV is one sample,
    // so it can be compared with the sample count directly.
    EXPECT_EQ(o.Samples(), Number(probe, "duration_ts"));
    // Duration is in milliseconds: 22,050 samples at 44,100 Hz give 500. The tolerance of 1 leaves
    // room for rounding to a whole number.
    EXPECT_NEAR(o.Duration(), 1000 * static_cast<double>(o.Samples()) / o.Frequency(), 1.0);
  }
}

// Saves texts and cues into each encoder's file, then checks two things: ffmpeg decodes the same
// audio as before, and a second object reads back what the first one wrote.
TEST(WaveInterop, RewrittenFilesDecodeToTheSameAudioAndReadBack) {
  if (!HavePeers()) GTEST_SKIP() << "sox, ffmpeg and ffprobe are needed (scripts/packages/riff.txt)";
  TempDir dir;
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    std::string path = dir.File(std::string(e.name) + ".wav");
    ASSERT_TRUE(Make(CommandFor(e, path)));
    // Has to be taken before the save, because SetAudioInformation is given the same path and
    // changes that file.
    const std::string before = DecodedDigest(path);

    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    const std::int32_t samples = o.Samples();
    o.put_infoArtist(u"Artist \u00e9");
    o.put_infoAlbum(u"Album");
    o.put_infoTitle(u"Title");
    o.put_infoComments(u"odd");
    o.put_infoCopyright(u"(c) 2024");
    o.put_infoGenreS(u"Genre");
    o.put_infoEncodedBy(u"us");
    o.put_infoComposer(u"Composer");
    o.put_infoURL(u"http://example.org/");
    o.put_infoOriginalArtist(u"Original");
    o.put_infoYear(2024);
    o.put_infoTrack(3);
    // The later position goes in first, so the read-back below also shows that cues come out
    // ordered by position. The last four numbers are language, country, dialect and code page.
    o.InsertCue(800, 10, u"first", u"note one", u"text one", 9, 44, 1, 1252);
    o.InsertCue(100, 0, u"second", std::nullopt, std::nullopt);
    ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);

    EXPECT_EQ(DecodedDigest(path), before);
    EXPECT_FALSE(Probe(path).empty());

    // A separate object, so that the values checked below can only come from the file and not from
    // what o still holds.
    AudioInformation2 r;
    ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
    ASSERT_EQ(r.Type(), FileTypeWav);
    EXPECT_EQ(r.Samples(), samples);
    EXPECT_EQ(r.infoArtist(), u"Artist \u00e9");
    EXPECT_EQ(r.infoAlbum(), u"Album");
    EXPECT_EQ(r.infoTitle(), u"Title");
    EXPECT_EQ(r.infoComments(), u"odd");
    EXPECT_EQ(r.infoCopyright(), u"(c) 2024");
    EXPECT_EQ(r.infoGenreS(), u"Genre");
    EXPECT_EQ(r.infoEncodedBy(), u"us");
    EXPECT_EQ(r.infoComposer(), u"Composer");
    EXPECT_EQ(r.infoURL(), u"http://example.org/");
    EXPECT_EQ(r.infoOriginalArtist(), u"Original");
    EXPECT_EQ(r.infoYear(), 2024);
    EXPECT_EQ(r.infoTrack(), 3);
    ASSERT_EQ(r.cueCount(), 2);
    // Cue numbers count from 1, and the getters that follow answer for the cue selected here: 1 is
    // the cue at 100, 2 the one at 800.
    r.put_cueNum(1);
    EXPECT_EQ(r.cuePosition(), 100);
    EXPECT_EQ(r.cueLabel(), u"second");
    // Both note and text were given as absent, yet they come back differently: the note has no
    // value, the text is an empty string.
    EXPECT_FALSE(r.cueNote().has_value());
    EXPECT_EQ(r.cueText(), u"");
    r.put_cueNum(2);
    EXPECT_EQ(r.cuePosition(), 800);
    EXPECT_EQ(r.cueLength(), 10);
    EXPECT_EQ(r.cueLabel(), u"first");
    EXPECT_EQ(r.cueNote(), u"note one");
    EXPECT_EQ(r.cueText(), u"text one");
    EXPECT_EQ(r.cueLanguage(), 9);
    EXPECT_EQ(r.cueCountry(), 44);
    EXPECT_EQ(r.cueDialect(), 1);
    EXPECT_EQ(r.cueCodePage(), 1252);
  }
}

// Decoded bytes of the first audio stream, counted by ffmpeg.
long DecodedFrames(const std::string& path, int channels) {
  int status = 0;
  std::string out =
      RunCommand("ffmpeg -v error -i '" + path + "' -map 0:a:0 -f s16le -acodec pcm_s16le - | wc -c", &status);
  // Two bytes per 16-bit sample and channel: two seconds of 44,100 Hz stereo are 352,800 bytes,
  // and 352,800 / 4 gives 88,200 frames. The channel count passed in must be that of the stream.
  return status == 0 ? std::strtol(out.c_str(), nullptr, 10) / (2 * channels) : -1;
}

// The bytes of the first audio stream's packets, as ffprobe counts them.
long StreamBytes(const std::string& path) {
  int status = 0;
  // Option p=0 leaves out the section name, so the first field awk adds up is the packet size.
  // Container headers and indexes are not counted.
  std::string out = RunCommand("ffprobe -v error -select_streams a:0 -show_entries packet=size -of csv=p=0 '" + path +
                                   "' | awk '{s += $1} END {print s}'",
                               &status);
  return status == 0 ? std::strtol(out.c_str(), nullptr, 10) : -1;
}

// Each file holds a small video stream followed by two seconds of stereo audio, so the reader has
// to get past the video stream to find the format it reports.
TEST(AviInterop, FirstAudioStreamOfFfmpegFiles) {
  if (!HavePeers()) GTEST_SKIP() << "ffmpeg and ffprobe are needed (scripts/packages/riff.txt)";
  TempDir dir;
  struct Case {
    const char* name;
    const char* audio;
    // Set where samples, size and duration can be checked to the last unit, which here is PCM
    // alone.
    bool exact;
    bool mp3;  // one data chunk per frame of 1152 samples
  };
  const Case cases[] = {
      {"pcm", "-c:a pcm_s16le", true, false},
      {"mp3", "-c:a libmp3lame -b:a 128k", false, true},
      {"mp3-vbr", "-c:a libmp3lame -q:a 2", false, true},
      {"ima", "-c:a adpcm_ima_wav", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File(std::string(c.name) + ".avi");
    ASSERT_TRUE(Make(std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=32x32:rate=5:duration=2 ") +
                     "-f lavfi -i sine=frequency=440:duration=2:sample_rate=44100 -map 0:v -map 1:a -ac 2 " +
                     "-c:v mpeg4 " + c.audio + " '" + path + "'"));
    auto probe = Probe(path);
    ASSERT_FALSE(probe.empty());
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(o.Type(), FileTypeAvi);
    EXPECT_EQ(o.FormatTag(), Number(probe, "codec_tag"));
    EXPECT_EQ(o.Frequency(), 44100);
    EXPECT_EQ(o.Channels(), 2);
    EXPECT_EQ(o.BitsPerSample(), 16);
    // Passes for pcm, mp3 and ima; only the variable-rate MP3 goes without a check of bit rate and
    // description.
    if (!c.mp3 || std::string(c.name) == "mp3") {
      EXPECT_GT(o.Bitrate(), 0);
      EXPECT_FALSE(o.FormatString().value_or(u"").empty());
    }
    if (c.mp3) {
      // The stream's real bytes and frames, not nBlockAlign x dwLength.
      EXPECT_EQ(o.Size(), StreamBytes(path));
      // One tick of the AVI stream is one MP3 frame here. For example, 77 ticks would be 88,704
      // samples, or about 2,011 ms.
      EXPECT_EQ(o.Samples(), 1152 * Number(probe, "duration_ts"));
      EXPECT_NEAR(o.Duration(), 1000.0 * o.Samples() / 44100, 1.0);
    }
    VariantBool isAvi = 0;
    EXPECT_EQ(o.IsAVIFile(HostName(path), isAvi), S_OK);
    EXPECT_EQ(isAvi, kTrue);
    if (c.exact) {
      EXPECT_EQ(o.Samples(), DecodedFrames(path, 2));
      // A frame of 16-bit stereo takes 4 bytes, so 88,200 samples give a size of 352,800 and a
      // duration of 2,000 ms.
      EXPECT_EQ(o.Size(), 4 * o.Samples());
      EXPECT_EQ(o.Duration(), 2000);
    }
  }
}

// The two audio streams differ in rate, channels and sample width, so a value taken from the
// second one can't go unnoticed. The same object then reads a file without audio.
TEST(AviInterop, SeveralAudioStreamsAndVideoOnly) {
  if (!HavePeers()) GTEST_SKIP() << "ffmpeg and ffprobe are needed (scripts/packages/riff.txt)";
  TempDir dir;
  std::string two = dir.File("two.avi");
  ASSERT_TRUE(Make(std::string("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1:sample_rate=22050 ") +
                   "-f lavfi -i sine=frequency=880:duration=1:sample_rate=48000 -map 0:a -map 1:a " +
                   "-c:a:0 pcm_u8 -ac:a:0 1 -c:a:1 pcm_s16le -ac:a:1 2 '" + two + "'"));
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(two)), S_OK);
  EXPECT_EQ(o.Frequency(), 22050);
  EXPECT_EQ(o.Channels(), 1);
  EXPECT_EQ(o.BitsPerSample(), 8);
  // One second at 22,050 Hz; the second stream would give 48,000.
  EXPECT_EQ(o.Samples(), 22050);

  std::string video = dir.File("video.avi");
  ASSERT_TRUE(Make("ffmpeg -v error -y -f lavfi -i testsrc=size=32x32:rate=5:duration=1 -c:v mpeg4 '" + video + "'"));
  // Starts at neither answer, so the check below passes only if the call really writes its result.
  VariantBool isAvi = 7;
  EXPECT_EQ(o.IsAVIFile(HostName(video), isAvi), S_OK);
  // Without an audio stream the answer is no, but the call still succeeds, and GetAudioInformation
  // below still reports the AVI type.
  EXPECT_EQ(isAvi, kFalse);
  ASSERT_EQ(o.GetAudioInformation(HostName(video)), S_OK);
  EXPECT_EQ(o.Type(), FileTypeAvi);
  // The object held 22,050 from the previous file, so 0 also shows that a new read clears old
  // values.
  EXPECT_EQ(o.Frequency(), 0);
  EXPECT_GT(o.Size(), 0);
}

}  // namespace
}  // namespace audioinfo::test
