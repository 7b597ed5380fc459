// WavPack streams: blocks built byte by byte (table rates, a custom rate,
// channel info, an unknown total), files from Debian's wavpack encoder
// compared with ffprobe, APEv2 tags mutagen wrote read and saved (every
// field reads back in mutagen, other items kept, the audio unchanged), and
// damaged files.
#include <gtest/gtest.h>

#include <memory>

#include <map>
#include <sstream>

#include "audioinfo/audio_information.h"
#include "support/ape_builder.h"
#include "support/lossless_builder.h"
#include "support/damaged_files.h"
#include "support/peer_tools.h"
#include "support/tag_peers.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// One stream layout and the properties the reader must report for it. The samples are the total
// expected, not those of one block.
struct BlockCase {
  const char* name;
  WavPackLayout layout;
  std::int32_t rate, channels, bits;
  std::int64_t samples;
};
// googletest finds this by name and prints the case's name; without it a failure would show the
// struct as raw bytes.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

// Starts from the default layout and applies one change, so that table rows can be built inside an
// initialiser and name just what differs.
WavPackLayout With(void (*change)(WavPackLayout&)) {
  WavPackLayout w;
  change(w);
  return w;
}

// After the layout come rate, channels, bits and samples. Rate index 15 takes its rate from
// customRate. With an unknown total the length has to come from the blocks themselves: 3 blocks of
// 22050 samples make 66150.
const BlockCase kBlocks[] = {
    {"stereo_44100", WavPackLayout{}, 44100, 2, 16, 44100},
    {"mono_48000_24", With([](WavPackLayout& w) { w.rateIndex = 10; w.mono = true; w.bytesPerSample = 3; }), 48000, 1,
     24, 44100},
    {"custom_rate", With([](WavPackLayout& w) { w.rateIndex = 15; w.customRate = 37800; }), 37800, 2, 16, 44100},
    {"six_channels", With([](WavPackLayout& w) { w.channelInfo = 6; }), 44100, 6, 16, 44100},
    {"unknown_total", With([](WavPackLayout& w) { w.totalSamples = -1; w.blocks = 3; }), 44100, 2, 16, 3 * 22050},
};

// Empty on purpose: it only ties the test body to its parameter type.
class WavPackBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(WavPackBlocks, ReadsTheFirstBlock) {
  const BlockCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("s.wv");
  const Bytes bytes = WavPackStream(c.layout);
  WriteBytes(path, bytes);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object.Type(), FileTypeWavPack);
  EXPECT_EQ(object.Frequency(), c.rate);
  EXPECT_EQ(object.Channels(), c.channels);
  EXPECT_EQ(object.BitsPerSample(), c.bits);
  EXPECT_EQ(object.Samples(), c.samples);
  // Milliseconds rounded to the nearest by adding half the rate first. 44100 samples at 48000 Hz
  // are 918.75 ms and must read as 919; plain division would give 918.
  EXPECT_EQ(object.Duration(), (c.samples * 1000 + c.rate / 2) / c.rate);
  EXPECT_EQ(object.Size(), static_cast<std::int32_t>(bytes.size()));
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Headers, WavPackBlocks, ::testing::ValuesIn(kBlocks),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(WavPackDamaged, CutOrWrongBlocksAreNotAudioAndAreNotWritten) {
  const Bytes whole = WavPackStream({});
  Bytes badVersion = whole;
  // Bytes 8 and 9 of a block header hold the version, little-endian, which becomes 0x0301 here.
  badVersion[8] = 0x01;
  badVersion[9] = 0x03;
  Bytes hugeBlock = whole;
  // Byte 6 is the third byte of the block's 32-bit size, so the block now claims more than 8
  // million bytes.
  hugeBlock[6] = 0x7F;
  // The first cut, at 20 bytes, ends inside the 32-byte block header; the last case is 64 zero
  // bytes without the "wvpk" mark.
  const Bytes cases[] = {Bytes(whole.begin(), whole.begin() + 20), Bytes(whole.begin(), whole.begin() + 100),
                         badVersion, hugeBlock, Bytes(64, 0)};
  for (const Bytes& bytes : cases) ExpectNotAudioAndNotWritten("bad.wv", bytes);
}

// Files from the encoder, tagged by mutagen.
class WavPackEncoded : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without the
  // tools reports a skip, not a failure. Past this point python_ is not empty, which Python()
  // depends on.
  void SetUp() override {
    if (!HaveTool("wavpack") || !HaveTool("sox") || !HaveTool("ffprobe")) {
      GTEST_SKIP() << "wavpack, sox and ffprobe (packages wavpack, sox, ffmpeg) are needed";
    }
    python_ = MutagenPython();
    if (python_.empty()) GTEST_SKIP() << "python3 with mutagen (python3-mutagen) is not installed";
  }
  // Makes 0.8 seconds of a 440 Hz sine with sox and encodes it; at 44100 Hz that is 35280 samples.
  // The paths are quoted but the arguments are not, so that the shell splits them into words. A
  // tool's failure is recorded without ending the test, and the path is returned either way.
  std::string Encode(const std::string& name, const std::string& soxArgs, const std::string& wavpackArgs = "") {
    const std::string wav = dir_.File(name + ".wav"), wv = dir_.File(name + ".wv");
    // Starts at a value that fails the check below unless the command reports success.
    int status = -1;
    RunCommand("sox -n " + soxArgs + " '" + wav + "' synth 0.8 sine 440 2>&1", &status);
    EXPECT_EQ(status, 0);
    RunCommand("wavpack -q -y " + wavpackArgs + " '" + wav + "' -o '" + wv + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    return wv;
  }
  // The code goes to the shell inside single quotes, so it must not contain any itself; that is
  // why the scripts here use double quotes. The path arrives as sys.argv[1]. Error output is
  // merged into the result so that a traceback shows up in the failure message.
  std::string Python(const std::string& code, const std::string& path) {
    int status = -1;
    std::string out = RunCommand(python_ + " -c '" + code + "' '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  // Hashes the decoded audio stream alone, so tags and cover pictures have no part in the result
  // and it must be the same before and after a save.
  std::string AudioMd5(const std::string& path) {
    return RunCommand("ffmpeg -v error -i '" + path + "' -map 0:a -f md5 - 2>/dev/null");
  }
  TempDir dir_;
  std::string python_;
};

TEST_F(WavPackEncoded, PropertiesAgreeWithFfprobe) {
  // Beyond plain stereo, the list takes in 24-bit mono, the lossy mode that -b384 selects, six
  // channels and floating-point samples.
  for (const auto& [args, wvArgs] : std::vector<std::pair<std::string, std::string>>{
           {"-r 44100 -c 2 -b 16", ""}, {"-r 48000 -c 1 -b 24", ""}, {"-r 96000 -c 2 -b 16", "-b384"},
           {"-r 32000 -c 6 -b 16", ""}, {"-r 22050 -c 2 -e floating-point -b 32", ""}}) {
    // The name "e" is reused in each round: sox overwrites its output by default, and wavpack does
    // so because of -y.
    const std::string path = Encode("e", args, wvArgs);
    const auto kv = KeyValues(RunCommand("ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts "
                                         "-of default=nw=1 '" + path + "'"));
    AudioInformation2 object;
    ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK) << args;
    EXPECT_EQ(object.Type(), FileTypeWavPack) << args;
    EXPECT_EQ(std::to_string(object.Frequency()), kv.at("sample_rate")) << args;
    EXPECT_EQ(std::to_string(object.Channels()), kv.at("channels")) << args;
    // duration_ts counts ticks of the stream's time base, which for WavPack is one sample: 0.8
    // seconds at 96000 Hz gives 76800.
    EXPECT_EQ(std::to_string(object.Samples()), kv.at("duration_ts")) << args;
  }
}

// The cover item holds a file name, a zero byte and then the image, here 1024 bytes. The backslash
// of \x00 is doubled so that Python, not the C++ compiler, turns it into the zero byte.
constexpr const char* kTagWithMutagen =
    "import sys, mutagen.wavpack as w, mutagen.apev2 as a; f = w.WavPack(sys.argv[1]); f.add_tags(); "
    "f[\"Title\"] = \"Заглавие\"; f[\"Artist\"] = \"Björk\"; f[\"Album\"] = \"日本語\"; f[\"Year\"] = \"1997\"; "
    "f[\"Track\"] = \"2/11\"; f[\"Genre\"] = \"Electronic\"; f[\"Comment\"] = \"c\"; f[\"Replaygain_Track_Gain\"] = \"-3 dB\"; "
    "f[\"Cover Art (Front)\"] = a.APEValue(b\"front.jpg\\x00\" + bytes(range(256)) * 4, a.BINARY); f.save()";

TEST_F(WavPackEncoded, MutagenTagsReadAndEachFieldSavedReadsBack) {
  const std::string path = Encode("tagged", "-r 44100 -c 2 -b 16");
  Python(kTagWithMutagen, path);
  // Taken after mutagen has tagged the file and before the first save through the object, so a
  // later difference can only come from the saves.
  const std::string md5 = AudioMd5(path);
  AudioInformation2 object;
  ExpectPeerFieldsAndAnIdleSave(object, path);
  // An ASSERT inside the helper leaves just the helper, so the test has to stop itself here.
  if (HasFatalFailure()) return;
  PutSavedFields(object);
  object.put_infoURL(u"http://example.org/");
  object.put_infoEncodedBy(u"enc");
  object.put_infoOriginalArtist(u"orig");
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  // Kind 0 marks text items. The keys are lowercased because APEv2 keys are compared without
  // regard to case.
  const auto kv = KeyValues(Python("import sys, mutagen.wavpack as w; f = w.WavPack(sys.argv[1]); "
                                   "print(\"\\n\".join(\"%s=%s\" % (k.lower(), v) for k, v in f.tags.items() "
                                   "if v.kind == 0))",
                                   path));
  EXPECT_EQ(kv.at("title"), "Ünïcödé");
  EXPECT_EQ(kv.at("artist"), "Second");
  EXPECT_EQ(kv.at("album"), "Альбом");
  EXPECT_EQ(kv.at("year"), "2001");
  // Just the first digit is compared, so the item may carry a total, as in "7/11".
  EXPECT_EQ(kv.at("track").substr(0, 1), "7");
  EXPECT_EQ(kv.at("comment"), "note");
  EXPECT_EQ(kv.at("composer"), "Comp");
  EXPECT_EQ(kv.at("genre"), "Electronic");
  // An item that is none of the put fields must come through the save with mutagen's value.
  EXPECT_EQ(kv.at("replaygain_track_gain"), "-3 dB");
  EXPECT_NE(Python("import sys, mutagen.wavpack as w; print(len(w.WavPack(sys.argv[1])[\"Cover Art (Front)\"].value))",
                   path),
            "0\n");
  // ffprobe keeps the items' spelling of the keys.
  const auto probe = KeyValues(RunCommand("ffprobe -v quiet -show_entries format_tags "
                                          "-of default=nw=1 '" + path + "'"));
  // Checked first because at() throws on a missing key, which would end the test without saying
  // what was wrong.
  ASSERT_EQ(probe.count("TAG:Title"), 1u);
  EXPECT_EQ(probe.at("TAG:Title"), "Ünïcödé");
  EXPECT_EQ(AudioMd5(path), md5);
}

}  // namespace
}  // namespace audioinfo::test

namespace audioinfo::test {
namespace {

// Every APEv2 item mutagen sees, "key=value" with several values joined by "|",
// and "#pictures=" with each cover item's key and size.
constexpr const char* kMutagenItems =
    "import sys, mutagen.apev2 as a; t = a.APEv2(sys.argv[1]); "
    "print(\"\\n\".join(\"%s=%s\" % (k.lower(), \"|\".join(list(v))) for k, v in t.items() if v.kind == 0)); "
    "print(\"#pictures=\" + \",\".join(\"%s:%d\" % (k, len(v.value)) for k, v in t.items() if v.kind == 1))";

TEST_F(WavPackEncoded, TheTagModelReadsEveryItemAndWritesOnlyWhatChanged) {
  const std::string path = Encode("model", "-r 44100 -c 2 -b 16");
  // A Python list gives one item with several values, and "2/11" puts number and total into one
  // item. The cover starts with three bytes of image header, followed by the 256 byte values in
  // order, so its bytes can be checked by position.
  Python("import sys, mutagen.wavpack as w, mutagen.apev2 as a; f = w.WavPack(sys.argv[1]); f.add_tags(); "
         "f[\"Title\"] = \"T\"; f[\"Artist\"] = [\"A\", \"B\"]; f[\"Track\"] = \"2/11\"; "
         "f[\"MUSICBRAINZ_ALBUMID\"] = \"mb-1\"; f[\"Own Key\"] = \"own\"; "
         "f[\"Cover Art (Front)\"] = a.APEValue(b\"front.jpg\\x00\\xff\\xd8\\xff\" + bytes(range(256)), a.BINARY); "
         "f.save()",
         path);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object.NativeTagKind(), "APEv2");
  const TagList tags = object.Tags();
  // Keys are compared exactly, case included. A missing name gives an empty list, so the
  // comparison below fails with a readable message.
  auto values = [&](const TagList& list, const char* name) {
    for (const TagEntry& e : list) {
      if (e.key == name) return e.values;
    }
    return std::vector<std::string>();
  };
  EXPECT_EQ(values(tags, "ARTIST"), (std::vector<std::string>{"A", "B"}));
  // The one item "2/11" is shown as two names, and the save has to treat them as that same item.
  EXPECT_EQ(values(tags, "TRACKNUMBER"), std::vector<std::string>{"2"});
  EXPECT_EQ(values(tags, "TRACKTOTAL"), std::vector<std::string>{"11"});
  EXPECT_EQ(values(tags, "MUSICBRAINZ_ALBUMID"), std::vector<std::string>{"mb-1"});
  EXPECT_EQ(values(tags, "Own Key"), std::vector<std::string>{"own"});
  const PictureList pictures = object.Pictures();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].type, PictureFrontCover);
  EXPECT_EQ(pictures[0].description, "front.jpg");
  EXPECT_EQ(pictures[0].mime, "image/jpeg");
  // The list describes pictures without loading them; the bytes come from PictureData, by index.
  EXPECT_TRUE(pictures[0].data.empty());
  std::vector<std::uint8_t> image;
  ASSERT_EQ(object.PictureData(0, image), S_OK);
  // 3 header bytes plus 256 make 259: the file name and its zero byte are not part of the image.
  // Index 3 is therefore the first counted byte, 0, and index 258 the last, 255.
  ASSERT_EQ(image.size(), 259u);
  EXPECT_EQ(image[3], 0);
  EXPECT_EQ(image[258], 255);

  // The same tags set again: nothing is written.
  const Bytes before = ReadBytes(path);
  ASSERT_EQ(object.SetTags(tags), S_OK);
  // These pictures carry no image bytes, as checked above, yet setting them back must count as no
  // change rather than as emptied covers.
  ASSERT_EQ(object.SetPictures(object.Pictures()), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), before);

  // One value more for one name: only that item changes.
  const auto itemsBefore = KeyValues(Python(kMutagenItems, path));
  TagList changed = tags;
  for (TagEntry& e : changed) {
    if (e.key == "MUSICBRAINZ_ALBUMID") e.values = {"mb-1", "mb-2"};
  }
  // A name the file does not have yet, so this save both changes an item and adds one.
  changed.push_back({"REPLAYGAIN_ALBUM_GAIN", {"-4.5 dB"}});
  ASSERT_EQ(object.SetTags(changed), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  auto itemsAfter = KeyValues(Python(kMutagenItems, path));
  EXPECT_EQ(itemsAfter.at("musicbrainz_albumid"), "mb-1|mb-2");
  EXPECT_EQ(itemsAfter.at("replaygain_album_gain"), "-4.5 dB");
  // The two names meant to differ are taken out of the comparison. What remains, the "#pictures"
  // line with the cover's size included, must match exactly.
  itemsAfter.erase("musicbrainz_albumid");
  itemsAfter.erase("replaygain_album_gain");
  auto unchanged = itemsBefore;
  unchanged.erase("musicbrainz_albumid");
  EXPECT_EQ(itemsAfter, unchanged);
  // A second save of the same state writes nothing.
  const Bytes saved = ReadBytes(path);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), saved);
}

TEST_F(WavPackEncoded, PicturesAreAddedKeptAndRemoved) {
  const std::string path = Encode("pictures", "-r 44100 -c 2 -b 16");
  Python("import sys, mutagen.wavpack as w, mutagen.apev2 as a; f = w.WavPack(sys.argv[1]); f.add_tags(); "
         "f[\"Title\"] = \"T\"; "
         "f[\"Cover Art (Front)\"] = a.APEValue(b\"f.jpg\\x00\\xff\\xd8\\xff\" + bytes(1000), a.BINARY); f.save()",
         path);
  const std::string md5 = AudioMd5(path);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  // The front cover's entry comes without its image bytes, so the save has to carry those over
  // from the file.
  PictureList pictures = object.Pictures();
  Picture back;
  back.type = PictureBackCover;
  back.description = "back";
  const Bytes png = OnePixelPng();
  back.data.assign(png.begin(), png.end());
  pictures.push_back(back);
  ASSERT_EQ(object.SetPictures(pictures), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  // Front: "f.jpg" and a zero are 6 bytes, plus 3 and 1000 makes 1009, the size it had before.
  // Back: the description "back" and a zero are 5 bytes ahead of the PNG.
  EXPECT_EQ(KeyValues(Python(kMutagenItems, path)).at("#pictures"),
            "Cover Art (Front):1009,Cover Art (Back):" + std::to_string(5 + png.size()));

  // A second object reads the file anew, so the checks see what is on disk and not what the first
  // one still holds.
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  ASSERT_EQ(again.Pictures().size(), 2u);
  // No mime type was set on the added picture, yet it reads back with the right one.
  EXPECT_EQ(again.Pictures()[1].mime, "image/png");
  std::vector<std::uint8_t> image;
  ASSERT_EQ(again.PictureData(1, image), S_OK);
  EXPECT_EQ(Bytes(image.begin(), image.end()), png);
  // An empty list removes the pictures and must leave the text items alone.
  ASSERT_EQ(again.SetPictures({}), S_OK);
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(KeyValues(Python(kMutagenItems, path)).at("#pictures"), "");
  EXPECT_EQ(KeyValues(Python(kMutagenItems, path)).at("title"), "T");
  EXPECT_EQ(AudioMd5(path), md5);
}

TEST_F(WavPackEncoded, ATagIsAddedToAFileWithoutOneForNamesTheFieldsDontHave) {
  const std::string path = Encode("bare", "-r 44100 -c 2 -b 16");
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  // Without a tag in the file the kind still names the one a save would write.
  EXPECT_EQ(object.NativeTagKind(), "APEv2");
  EXPECT_TRUE(object.Tags().empty());
  ASSERT_EQ(object.SetTags({{"ALBUMARTIST", {"Various"}}, {"DISCNUMBER", {"1"}}, {"DISCTOTAL", {"2"}}}), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  const auto items = KeyValues(Python(kMutagenItems, path));
  // The names are translated on the way out: ALBUMARTIST becomes "Album Artist", and disc number
  // and total are joined into one "Disc" item, 1 and 2 giving "1/2".
  EXPECT_EQ(items.at("album artist"), "Various");
  EXPECT_EQ(items.at("disc"), "1/2");
}

}  // namespace
}  // namespace audioinfo::test
