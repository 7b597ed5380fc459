// Musepack files from real tools: SV8 streams made by mpcenc (which tags
// them with APEv2) against ffprobe and mutagen, and APEv2 tags written by
// mutagen, read by us and kept item for item through `audioinfo write`.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "audioinfo/audio_state.h"
#include "formats/mpc/mpc_file.h"
#include "formats/mpc/mpc_stream.h"
#include "support/byte_builder.h"
#include "support/mpc_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Runs outside encoders, taggers and decoders over Musepack files and checks that this library
// reads the same facts and that a save disturbs nothing else. A test first produces a tagged file,
// reads it with ReadMpcFile, then takes snapshots: the items as mutagen lists them and, for
// encoded files, the decoded PCM. Next it changes one field through the built audioinfo program
// and takes the same snapshots again. The changed key is removed from both item maps, so comparing
// the maps covers the others. The first snapshots have to come before the write, since it changes
// the file at the same path.
const char* const kPython = "/usr/bin/python3";

// The import runs in a child process and counts by its exit status, so a missing interpreter and a
// missing module both give false.
bool HaveMutagen() {
  int status = -1;
  RunCommand(std::string(kPython) + " -c 'import mutagen' 2>/dev/null", &status);
  return status == 0;
}

// Within single quotes the shell leaves spaces and non-ASCII bytes as they are; the text must hold
// no single quote itself.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    // The line is split at the first equals sign, so a value may contain more of them: a=b=c gives
    // key a and value b=c. Lines without one are skipped, and a repeated key keeps its last value.
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// Every APEv2 item as mutagen sees it: "key=kind:value" (binary values in hex).
std::map<std::string, std::string> MutagenItems(const std::string& path) {
  int status = -1;
  // Mutagen's kind is 0 for text and 1 for binary, so a title of New shows as 0:New. Hex keeps a
  // picture's bytes on one line, and writing encoded bytes to stdout.buffer makes the output
  // independent of the locale.
  std::string out = RunCommand(std::string(kPython) +
                                   " -c 'import sys, mutagen.apev2 as a\n"
                                   "t = a.APEv2(sys.argv[1])\n"
                                   "for k in sorted(t.keys()):\n"
                                   "  v = t[k]\n"
                                   "  s = v.value.hex() if v.kind == a.BINARY else str(v)\n"
                                   "  sys.stdout.buffer.write((\"%s=%d:%s\\n\" % (k, v.kind, s)).encode(\"utf-8\"))' " +
                                   Quote(path),
                               &status);
  EXPECT_EQ(status, 0) << out;
  return KeyValues(out);
}

int AudioinfoWrite(const std::string& path, const std::string& set) {
  int status = -1;
  // The set text has the form field=value. Going through the program covers its command line as
  // well as the library's save.
  RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo write " + Quote(path) + " --set " + Quote(set), &status);
  return status;
}

// A PCM WAV file of a tone with a little noise.
void WriteWav(const std::string& path, int rate, int channels, double seconds) {
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  const std::uint32_t data = frames * static_cast<std::uint32_t>(channels) * 2;
  ByteBuilder b;
  // 36 is what the RIFF size counts besides the samples: 4 bytes for WAVE, 24 for the fmt chunk
  // and 8 for the data chunk's header. Stereo at 44100 Hz for 5.5 seconds has 242550 frames of 4
  // bytes, 970200 in all.
  b.Text("RIFF").U32LE(36 + data).Text("WAVE").Text("fmt ").U32LE(16).U16LE(1).U16LE(static_cast<std::uint16_t>(channels));
  b.U32LE(static_cast<std::uint32_t>(rate)).U32LE(static_cast<std::uint32_t>(rate * channels * 2));
  b.U16LE(static_cast<std::uint16_t>(channels * 2)).U16LE(16).Text("data").U32LE(data);
  // A fixed seed and 32-bit wraparound give the same noise on each run.
  std::uint32_t noise = 7;
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      // The shift leaves the top 6 bits, 0 to 63, so the sum stays within 7063 and fits 16 bits.
      // The tone is 300 Hz in the first channel and 370 Hz in the second, so the two differ.
      double v = 7000 * std::sin(2 * M_PI * (300.0 + 70 * c) * i / rate) + static_cast<double>(noise >> 26);
      // The cast goes through int16_t because converting a negative double straight to an unsigned
      // type is undefined.
      b.U16LE(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
  }
  WriteBytes(path, b.Build());
}

// The PCM a decoder writes for the stream: mpcdec's, or ffmpeg's, which
// takes whatever follows the last packet and is no tag it knows for audio.
enum class Decoder { Mpcdec, Ffmpeg };

Bytes Decoded(const std::string& path, const TempDir& dir, Decoder decoder = Decoder::Mpcdec) {
  // The two decoders get separate output files, but another call with the same decoder reuses its
  // name, so the bytes are returned and not the path.
  std::string out = dir.File(decoder == Decoder::Mpcdec ? "decoded.wav" : "decoded.raw");
  const std::string command = decoder == Decoder::Mpcdec
                                  ? "mpcdec " + Quote(path) + " " + Quote(out) + " >/dev/null 2>&1"
                                  : "ffmpeg -v error -y -i " + Quote(path) + " -f s16le " + Quote(out) + " 2>&1";
  int status = -1;
  RunCommand(command, &status);
  EXPECT_EQ(status, 0);
  return ReadBytes(out);
}

struct EncoderCase {
  const char* name;
  int rate;
  int channels;
};

class MpcencStreams : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(MpcencStreams, AgreeWithFfprobeMutagenAndTheTags) {
  if (!HaveTool("mpcenc") || !HaveTool("mpcdec") || !HaveTool("ffprobe") || !HaveMutagen()) {
    GTEST_SKIP() << "needs mpcenc and mpcdec (musepack-tools), ffprobe (ffmpeg) and python3-mutagen";
  }
  const EncoderCase& c = GetParam();
  TempDir dir;
  std::string wav = dir.File("in.wav"), path = dir.File("song.mpc");
  WriteWav(wav, c.rate, c.channels, 5.5);
  int status = -1;
  RunCommand("mpcenc --silent --overwrite --title " + Quote("T\xC3\xADtulo \xE6\x97\xA5\xE6\x9C\xAC") +
                 " --artist Artist --album Album --year 2001 --track 3 --genre Rock --comment " +
                 Quote("a comment") + " --tag Composer=Comp " + Quote(wav) + " " + Quote(path),
             &status);
  ASSERT_EQ(status, 0);

  AudioState state;
  state.Type = FileTypeMpc;
  ReadMpcFile(state, path);
  ASSERT_EQ(state.Type, FileTypeMpc);
  MpcStreamInfo info;
  ASSERT_EQ(OpenMpcStream(path, info), 0);

  auto probe = KeyValues(RunCommand(
      "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,duration "
      "-of default=nw=1 " + Quote(path)));
  EXPECT_EQ(probe["codec_name"], "musepack8");
  EXPECT_EQ(std::stoi(probe["sample_rate"]), state.Frequency);
  EXPECT_EQ(std::stoi(probe["channels"]), state.Channels);
  // ffprobe counts whole blocks of frames.
  const double block = 1152.0 * info.sv8.framesPerBlock / c.rate;
  // Duration is in milliseconds. The tolerance is one block: with 64 frames in it at 44100 Hz, 64
  // * 1152 / 44100 is about 1.67 seconds.
  EXPECT_NEAR(std::stod(probe["duration"]), state.Duration / 1000.0, block);

  auto mutagen = KeyValues(RunCommand(std::string(kPython) +
                                      " -c 'import sys, mutagen.musepack as m; i = m.Musepack(sys.argv[1]).info; "
                                      "print(\"rate=%d\\nchannels=%d\\nlength=%r\\nversion=%d\" % "
                                      "(i.sample_rate, i.channels, i.length, i.version))' " + Quote(path)));
  EXPECT_EQ(std::stoi(mutagen["version"]), 8);
  EXPECT_EQ(std::stoi(mutagen["rate"]), c.rate);
  EXPECT_EQ(std::stoi(mutagen["channels"]), c.channels);
  EXPECT_NEAR(std::stod(mutagen["length"]) * 1000, state.Duration, 1.0);
  // Samples counts both channels of a stereo file: 5.5 * 44100 * 2 is 485100. The count is that of
  // the input, without padding to whole frames.
  EXPECT_EQ(state.Samples, static_cast<std::int32_t>(5.5 * c.rate) * c.channels);
  // The 24 characters run up to the space after the profile name; what follows is not compared.
  EXPECT_EQ(state.FormatText().substr(0, 24), "MPEG Plus SV-8 standard ");

  EXPECT_EQ(state.infoTitle, u"T\u00EDtulo \u65E5\u672C");
  EXPECT_EQ(state.infoArtist, u"Artist");
  EXPECT_EQ(state.infoAlbum, u"Album");
  EXPECT_EQ(state.infoYear, 2001);
  EXPECT_EQ(state.infoTrack, 3);
  EXPECT_EQ(state.infoGenreS, u"Rock");
  EXPECT_EQ(state.infoGenre, 17);
  EXPECT_EQ(state.infoComments, u"a comment");
  EXPECT_EQ(state.infoComposer, u"Comp");

  // A retitle keeps every other item and the audio.
  auto before = MutagenItems(path);
  Bytes pcm = Decoded(path, dir);
  Bytes ffmpegPcm = Decoded(path, dir, Decoder::Ffmpeg);
  ASSERT_EQ(AudioinfoWrite(path, "infoTitle=New \xCE\xA9"), 0);
  auto after = MutagenItems(path);
  ASSERT_EQ(after.count("Title"), 1u);
  EXPECT_EQ(after["Title"], "0:New \xCE\xA9");
  after.erase("Title");
  before.erase("Title");
  EXPECT_EQ(after, before);
  EXPECT_EQ(Decoded(path, dir), pcm);
  // Comparing inside EXPECT_TRUE prints the message on a mismatch and not two long byte vectors.
  EXPECT_TRUE(Decoded(path, dir, Decoder::Ffmpeg) == ffmpegPcm) << "ffmpeg decodes the saved stream differently";
  auto tags = KeyValues(RunCommand("ffprobe -v error -show_entries format_tags=title -of default=nw=1 " + Quote(path)));
  EXPECT_EQ(tags["TAG:Title"], "New \xCE\xA9");
}

INSTANTIATE_TEST_SUITE_P(Rates, MpcencStreams,
                         ::testing::Values(EncoderCase{"Mono44k", 44100, 1}, EncoderCase{"Stereo44k", 44100, 2},
                                           EncoderCase{"Mono48k", 48000, 1}, EncoderCase{"Stereo48k", 48000, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(MpcMutagenTags, ApeItemsWrittenByMutagenSurviveASave) {
  if (!HaveMutagen()) GTEST_SKIP() << "python3 with mutagen (python3-mutagen) is not installed";
  TempDir dir;
  std::string path = dir.File("song.mpc");
  Sv7Header h;
  h.frames = 500;
  const Bytes stream = Sv7Stream(h, 20000);
  WriteBytes(path, stream);
  int status = -1;
  std::string out = RunCommand(std::string(kPython) +
                                   " -c 'import sys, mutagen.apev2 as a\n"
                                   "t = a.APEv2()\n"
                                   "t[\"Title\"] = \"Caf\\u00e9 \\u65e5\\u672c\\u8a9e \\u03a9\\u03bc\\u03ad\\u03b3\\u03b1 \\U0001F600\"\n"
                                   "t[\"Artist\"] = [\"First\", \"Second\"]\n"
                                   "t[\"Year\"] = \"2004-05-01\"\n"
                                   "t[\"Track\"] = \"2/9\"\n"
                                   "t[\"Album\"] = \"Album\"\n"
                                   "t[\"REPLAYGAIN_TRACK_GAIN\"] = \"-6.5 dB\"\n"
                                   "t[\"MUSICBRAINZ_TRACKID\"] = \"abc\"\n"
                                   "t[\"Cover Art (Front)\"] = a.APEValue(b\"cover.jpg\\x00\\xff\\xd8\\x00\\x01\", a.BINARY)\n"
                                   "t.save(sys.argv[1])' " + Quote(path),
                               &status);
  ASSERT_EQ(status, 0) << out;

  AudioState state;
  state.Type = FileTypeMpc;
  ReadMpcFile(state, path);
  ASSERT_EQ(state.Type, FileTypeMpc);
  // The last character lies outside the 16-bit range: F0 9F 98 80 becomes the surrogate pair D83D
  // DE00.
  EXPECT_EQ(state.infoTitle, U16("Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xF0\x9F\x98\x80"));
  // The item has two values, and the state gives the first.
  EXPECT_EQ(state.infoArtist, u"First");
  EXPECT_EQ(state.infoYear, 2004);
  EXPECT_EQ(state.infoTrack, 2);
  EXPECT_EQ(state.Size, 20000);

  auto before = MutagenItems(path);
  ASSERT_EQ(AudioinfoWrite(path, "infoAlbum=New Album"), 0);
  auto after = MutagenItems(path);
  EXPECT_EQ(after["Album"], "0:New Album");
  after.erase("Album");
  before.erase("Album");
  EXPECT_EQ(after, before);
  Bytes saved = ReadBytes(path);
  // The save may rewrite what follows the stream, but the first 20000 bytes must not change.
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 20000), stream);
  // No ID3v1 tag is added beside the APEv2 tag.
  EXPECT_NE(std::string(saved.end() - 128, saved.end() - 125), "TAG");
  // The save read back by mutagen's Musepack reader as the same stream.
  auto info = KeyValues(RunCommand(std::string(kPython) +
                                   " -c 'import sys, mutagen.musepack as m; i = m.Musepack(sys.argv[1]).info; "
                                   "print(\"version=%d\" % i.version)' " + Quote(path)));
  EXPECT_EQ(info["version"], "7");
}

}  // namespace
}  // namespace audioinfo::test
