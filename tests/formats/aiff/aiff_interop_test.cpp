// AIFF and AIFF-C files from sox and ffmpeg read as ffprobe reads them, and
// tags mutagen wrote into the ID3 chunk (a picture, a user text frame among
// them) read, saved field by field, and read back by mutagen and ffprobe with
// everything else kept and the audio unchanged.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "audioinfo/audio_information.h"
#include "support/peer_tools.h"
#include "support/tag_peers.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Each test makes a file with an outside tool in its own temporary directory, lets
// AudioInformation2 read or save it, then asks the tools again. The audio's hash is taken before
// and after a save to show that only metadata changed.
class AiffInterop : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running at all. A missing mutagen is no reason to skip
  // yet: python_ is then empty, and the one test that needs it checks that itself.
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("ffprobe") || !HaveTool("ffmpeg")) {
      GTEST_SKIP() << "sox and ffprobe (packages sox, ffmpeg) are needed";
    }
    python_ = MutagenPython();
  }
  // The status starts at -1, so a command that never sets it counts as failed. The failure is not
  // fatal: the output is still returned and the test goes on with it.
  std::string Run(const std::string& command) {
    int status = -1;
    std::string out = RunCommand(command, &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
  }
  // The code goes to the shell in single quotes, so it must not contain one itself; the scripts
  // below use double quotes throughout. The path arrives as sys.argv[1], and stderr is merged in
  // so that a Python traceback shows in the failure message.
  std::string Python(const std::string& code, const std::string& path) {
    return Run(python_ + " -c '" + code + "' '" + path + "' 2>&1");
  }
  // Hashes the decoded audio stream and not the file, so the result stays the same when chunks
  // around the sound grow, move or go away.
  std::string AudioMd5(const std::string& path) {
    return Run("ffmpeg -v quiet -i '" + path + "' -map 0:a -f md5 - 2>/dev/null");
  }
  TempDir dir_;
  std::string python_;
};

// The %s in each command takes the quoted output path. The table covers both containers, 8 to 32
// bits, and AIFF-C with mu-law, little-endian and float samples.
TEST_F(AiffInterop, PropertiesAgreeWithFfprobe) {
  struct Case {
    const char* name;
    const char* make;
  } cases[] = {
      {"s16.aiff", "sox -n -r 44100 -c 2 -b 16 %s synth 0.9 sine 440"},
      {"s24.aif", "sox -n -r 96000 -c 1 -b 24 %s synth 0.3 sine 440"},
      {"s8.aiff", "sox -n -r 8000 -c 1 -b 8 %s synth 0.5 sine 440"},
      {"c16.aifc", "sox -n -r 22050 -c 2 -b 16 %s synth 0.4 sine 440"},
      {"ulaw.aifc", "ffmpeg -v error -f lavfi -i sine=d=0.4 -ar 8000 -c:a pcm_mulaw %s"},
      {"sowt.aifc", "ffmpeg -v error -f lavfi -i sine=d=0.5 -ar 48000 -c:a pcm_s16le %s"},
      {"fl32.aifc", "ffmpeg -v error -f lavfi -i sine=d=0.5 -ar 32000 -c:a pcm_f32be %s"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.File(c.name);
    char command[512];
    std::snprintf(command, sizeof command, c.make, ("'" + path + "'").c_str());
    Run(std::string(command) + " 2>&1");
    // duration_ts counts in the stream's time base, one tick per sample frame here, so it compares
    // directly with Samples(): 0.9 s at 44100 Hz is 39690 in both.
    const auto kv = KeyValues(Run("ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts,"
                                  "bits_per_sample -of default=nw=1 '" + path + "'"));
    AudioInformation2 object;
    ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK) << c.name;
    EXPECT_EQ(object.Type(), FileTypeAiff) << c.name;
    EXPECT_EQ(std::to_string(object.Frequency()), kv.at("sample_rate")) << c.name;
    EXPECT_EQ(std::to_string(object.Channels()), kv.at("channels")) << c.name;
    EXPECT_EQ(std::to_string(object.Samples()), kv.at("duration_ts")) << c.name;
    EXPECT_EQ(std::to_string(object.BitsPerSample()), kv.at("bits_per_sample")) << c.name;
  }
}

// The user text frame and the picture are there to be kept, not edited. The picture is 256 * 8 =
// 2048 bytes holding every byte value, so a changed length shows in the check after the save.
constexpr const char* kTagWithMutagen =
    "import sys, mutagen.aiff as a, mutagen.id3 as i; f = a.AIFF(sys.argv[1]); f.add_tags(); t = f.tags; "
    "t.add(i.TIT2(encoding=3, text=\"Заглавие\")); t.add(i.TPE1(encoding=1, text=\"Björk\")); "
    "t.add(i.TALB(encoding=3, text=\"日本語\")); t.add(i.TDRC(encoding=3, text=\"1997\")); "
    "t.add(i.TRCK(encoding=3, text=\"2/11\")); t.add(i.TXXX(encoding=3, desc=\"MINE\", text=\"keep\")); "
    "t.add(i.APIC(encoding=3, mime=\"image/png\", type=3, desc=\"front\", data=bytes(range(256)) * 8)); "
    "f.save(v2_version=3)";

TEST_F(AiffInterop, MutagenTagsReadAndEachFieldSavedReadsBack) {
  if (python_.empty()) GTEST_SKIP() << "python3 with mutagen (python3-mutagen) is not installed";
  const std::string path = dir_.File("tagged.aiff");
  Run("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth 0.7 sine 300 2>&1");
  Python(kTagWithMutagen, path);
  // Taken after mutagen has written its tags and before the first save by the object, so the later
  // comparison covers only the object's own writes.
  const std::string md5 = AudioMd5(path);
  AudioInformation2 object;
  ExpectPeerFieldsAndAnIdleSave(object, path);
  // A fatal failure in a helper ends only the helper, so the test has to leave by itself.
  if (HasFatalFailure()) return;
  // The values expected below come from this helper, except the genre set on the next line and the
  // user text and picture that mutagen wrote.
  PutSavedFields(object);
  object.put_infoGenreS(u"Jazz");
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  // Text frames are printed under their mutagen keys, so the user text appears as TXXX:MINE. A
  // comment's key also carries its description and language, so it is printed under a plain name,
  // and the picture is reduced to a count and a length.
  const auto kv = KeyValues(Python("import sys, mutagen.aiff as a; t = a.AIFF(sys.argv[1]).tags; "
                                   "print(\"\\n\".join(\"%s=%s\" % (k, t[k]) for k in t.keys() if k[0] == \"T\")); "
                                   "print(\"pictures=%d\" % len(t.getall(\"APIC\"))); "
                                   "print(\"picture=%d\" % len(t.getall(\"APIC\")[0].data)); "
                                   "print(\"comment=%s\" % t.getall(\"COMM\")[0].text[0])",
                                   path));
  EXPECT_EQ(kv.at("TIT2"), "Ünïcödé");
  EXPECT_EQ(kv.at("TPE1"), "Second");
  EXPECT_EQ(kv.at("TALB"), "Альбом");
  // Only the first character is compared, so a total after the number, as in 7/11, does not
  // matter.
  EXPECT_EQ(kv.at("TRCK").substr(0, 1), "7");
  EXPECT_EQ(kv.at("TCOM"), "Comp");
  EXPECT_EQ(kv.at("TCOP"), "(C) x");
  EXPECT_EQ(kv.at("TCON"), "Jazz");
  EXPECT_EQ(kv.at("TXXX:MINE"), "keep");
  EXPECT_EQ(kv.at("comment"), "note");
  EXPECT_EQ(kv.at("pictures"), "1");
  EXPECT_EQ(kv.at("picture"), "2048");
  const auto probe = KeyValues(Run("ffprobe -v quiet -show_entries format_tags=title,artist,album "
                                   "-of default=nw=1 '" + path + "'"));
  EXPECT_EQ(probe.at("TAG:title"), "Ünïcödé");
  EXPECT_EQ(probe.at("TAG:album"), "Альбом");
  EXPECT_EQ(AudioMd5(path), md5);
  // Saved again as read: byte for byte.
  AudioInformation2 again;
  // A second object starts from the saved file, so this save has no changed field to write.
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  const Bytes saved = ReadBytes(path);
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), saved);
}

TEST_F(AiffInterop, MarkersWrittenAreReadBySox) {
  const std::string path = dir_.File("cues.aiff");
  Run("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 1 sine 300 2>&1");
  const std::string md5 = AudioMd5(path);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  // Both positions are sample frames inside the one second of 44100 that sox made.
  ASSERT_EQ(object.InsertCue(1000, 0, u"one"), S_OK);
  ASSERT_EQ(object.InsertCue(30000, 0, u"two"), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  // sox reads the file whole (its AIFF reader parses MARK) and ffmpeg decodes the same audio.
  Run("sox '" + path + "' -n stat 2>&1");
  EXPECT_EQ(AudioMd5(path), md5);
  // exiftool is an optional extra check: without it the test still runs to the end.
  if (HaveTool("exiftool")) {
    const std::string out = Run("exiftool -warning '" + path + "'");
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  }
  // Read with a fresh object, so the count comes from the file and not from the cues inserted
  // above.
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.cueCount(), 2);
}

}  // namespace
}  // namespace audioinfo::test
