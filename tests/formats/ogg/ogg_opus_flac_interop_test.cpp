// Ogg Opus files from opusenc and Ogg FLAC files from ffmpeg: our reads
// agree with opusinfo, ffprobe and mutagen; a save of each field reads back
// in mutagen and ffprobe with every other comment and the picture kept and
// the audio decoding the same; a save that changes nothing is byte for
// byte; damaged and cut files give a clear error and are not written; an
// Ogg stream of another codec is refused with the codec named.
#include <gtest/gtest.h>

#include <cmath>

#include "audioinfo/audio_information.h"
#include "platform/text/utf.h"
#include "support/ogg_builder.h"
#include "support/ogg_tools.h"
#include "support/peer_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Makes an Ogg Opus file with opusenc and an Ogg FLAC file with ffmpeg, and runs most checks over
// both through kFormats, whose rows join a maker to the mutagen class and file type expected.
// Plain reads go through AudioInformation2 in this process; the field saves and the refusals run
// the audioinfo command, so that its exit status and error text are tested too. What the peers
// read before a save is the measure for what they read after it.
const std::string& kScripts = kManyScriptsUtf8;

bool HaveTools() {
  for (const char* tool : {"opusenc", "opusinfo", "ffprobe", "ffmpeg"}) {
    if (!HaveTool(tool)) return false;
  }
  // mutagen is a Python module, so the check is for an interpreter to run it with, not for a tool
  // of that name.
  return !MutagenPython().empty();
}

// Has to stand in the test body itself, ahead of the makers: GTEST_SKIP leaves only the function
// it is in.
#define REQUIRE_TOOLS() \
  if (!HaveTools()) GTEST_SKIP() << "needs opusenc and opusinfo (opus-tools), ffprobe and ffmpeg (ffmpeg), python3-mutagen"

std::string Q(const std::string& s) { return ShellQuote(s); }

// 1.5 s of 44.1 kHz stereo as a WAV file.
std::string MakeWav(const TempDir& dir) {
  const std::string path = dir.File("tone.wav");
  int status = -1;
  // The sine source is mono, hence -ac 2. The 16-bit samples and 1.5 s at 44100 Hz are what the
  // read test later expects of the FLAC file.
  RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1.5:sample_rate=44100 -ac 2 -c:a pcm_s16le " +
                 Q(path),
             &status);
  EXPECT_EQ(status, 0);
  return path;
}

std::string MakeOpus(const TempDir& dir) {
  WriteBytes(dir.File("cover.png"), OnePixelPng());
  const std::string path = dir.File("song.opus");
  int status = -1;
  // Two artists make one key with two values, and the track number carries a total. The gain and
  // the picture have no field in the save test, so they show whether a save keeps comments it does
  // not set.
  RunCommand("opusenc --quiet --title " + Q(kScripts) + " --artist Alice --artist Bob --comment TRACKNUMBER=3/12" +
                 " --comment DATE=2013-08-30 --comment R128_TRACK_GAIN=-512 --picture " + Q(dir.File("cover.png")) +
                 " " + Q(MakeWav(dir)) + " " + Q(path) + " 2>/dev/null",
             &status);
  EXPECT_EQ(status, 0);
  return path;
}

std::string MakeOggFlac(const TempDir& dir) {
  const std::string path = dir.File("song.oga");
  int status = -1;
  // The .oga name makes ffmpeg choose the Ogg container, and -c:a flac the codec inside it.
  RunCommand("ffmpeg -v error -y -i " + Q(MakeWav(dir)) + " -c:a flac -metadata " + Q("title=" + kScripts) +
                 " -metadata artist=Alice -metadata track=3/12 -metadata date=2013 " + Q(path),
             &status);
  EXPECT_EQ(status, 0);
  return path;
}

// Gives the rest of the line after the label, so "Pre-skip: 312" gives "312", and an empty string
// when the label is missing. On a last line without a line end, substr stops at the end of the
// text.
std::string OpusinfoLine(const std::string& path, const std::string& label) {
  std::string out = RunCommand("opusinfo " + Q(path) + " 2>&1");
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return "";
  const std::size_t end = out.find('\n', at);
  return out.substr(at + label.size(), end - at - label.size());
}

// make is called anew by each test, with the directory the file goes into; mutagenClass is the
// full dotted name, module included.
struct Format {
  const char* name;
  std::string (*make)(const TempDir&);
  const char* mutagenClass;
  std::int16_t type;
};

const Format kFormats[] = {
    {"Ogg Opus", MakeOpus, "mutagen.oggopus.OggOpus", FileTypeOggOpus},
    {"Ogg FLAC", MakeOggFlac, "mutagen.oggflac.OggFLAC", FileTypeOggFlac},
};

TEST(OggOpusFlacInterop, ReadsWhatThePeersRead) {
  REQUIRE_TOOLS();
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const std::string path = f.make(dir);
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(o.Type(), f.type);
    EXPECT_EQ(std::to_string(o.Frequency()), FfprobeEntry(path, "sample_rate"));
    EXPECT_EQ(std::to_string(o.Channels()), FfprobeEntry(path, "channels"));
    // mutagen's length comes along under "#length", in seconds, while Duration is in milliseconds.
    // A key that is missing gives an empty list, and at(0) then throws and fails the test.
    auto tags = MutagenTags(path, f.mutagenClass);
    // Within an Opus frame (20 ms); FLAC exactly.
    EXPECT_NEAR(o.Duration(), std::stod(tags["#length"].at(0)) * 1000, 20);
    EXPECT_NEAR(o.Duration(), 1500, f.type == FileTypeOggOpus ? 20 : 1);
    EXPECT_EQ(o.infoTitle(), U16(kScripts));
    EXPECT_EQ(o.infoTitle(), U16(tags["title"].at(0)));
    EXPECT_EQ(o.infoTrack(), 3);
    EXPECT_EQ(o.infoYear(), 2013);
    if (f.type == FileTypeOggOpus) {
      EXPECT_EQ(o.Frequency(), 48000);
      // Opus counts samples at 48 kHz whatever the input rate was, so 1.5 s are 72000, without the
      // pre-skip of 312. The 44100 Hz of the input is only noted in the header.
      EXPECT_EQ(o.Samples(), 72000);
      EXPECT_EQ(OpusinfoLine(path, "Pre-skip: "), "312");
      const std::string format = Utf16ToUtf8(*o.FormatString());
      EXPECT_NE(format.find("input 44100 Hz"), std::string::npos) << format;
      EXPECT_NE(format.find("pre-skip 312"), std::string::npos) << format;
    } else {
      // FLAC keeps the input's rate: 1.5 s at 44100 Hz are 66150 samples.
      EXPECT_EQ(o.Samples(), 66150);
      EXPECT_EQ(o.BitsPerSample(), 16);
    }
  }
}

struct FieldCase {
  const char* property;
  std::string value;
  const char* key;
};

TEST(OggOpusFlacInterop, EachFieldSavedReadsBackInThePeers) {
  REQUIRE_TOOLS();
  // The rows are saved one after another into the same file, so their order counts. The title gets
  // " 2" added so that it differs from the one already there, and infoComments comes twice, the
  // second time replacing the short value with 5000 bytes.
  const FieldCase cases[] = {
      {"infoTitle", kScripts + " 2", "title"},   {"infoArtist", "Zo\xC3\xAB", "artist"},
      {"infoAlbum", "\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC", "album"},
      {"infoComments", "a comment", "comment"}, {"infoCopyright", "(c) someone", "copyright"},
      {"infoGenreS", "Jazz", "genre"},          {"infoComposer", "Composer", "composer"},
      {"infoOriginalArtist", "Original", "originalartist"}, {"infoURL", "http://example.org/", "url"},
      {"infoEncodedBy", "Encoder", "encodedby"}, {"infoYear", "1999", "date"},
      {"infoTrack", "7", "tracknumber"},
      // Larger than the header pages hold: a new file.
      {"infoComments", std::string(5000, 'L'), "comment"},
  };
  for (const Format& f : kFormats) {
    TempDir dir;
    const std::string path = f.make(dir);
    const std::string md5 = DecodedAudioMd5(path);
    // Two failed decodes would both give an empty string and agree at the end, so an empty one
    // stops the test here.
    ASSERT_FALSE(md5.empty());
    auto before = MutagenTags(path, f.mutagenClass);
    for (const FieldCase& c : cases) {
      SCOPED_TRACE(std::string(f.name) + " " + c.property);
      int status = -1;
      RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo write " + Q(path) + " --set " +
                     Q(std::string(c.property) + "=" + c.value),
                 &status);
      ASSERT_EQ(status, 0);
      auto after = MutagenTags(path, f.mutagenClass);
      // Saving infoArtist has to replace both artists opusenc wrote, not just the first, so one
      // value must be left.
      ASSERT_EQ(after[c.key].size(), 1u);
      // rfind from position 0 tests for a prefix only. The track needs this: the file began with
      // 3/12, so saving 7 may keep the total, and "7/12" starts with "7".
      EXPECT_EQ(after[c.key][0].rfind(c.value, 0), 0u) << after[c.key][0];
      // The old tags include "#length", so the length mutagen reports must stay the same as well.
      for (const auto& [key, values] : before) {
        if (key != c.key) {
          EXPECT_EQ(after[key], values) << key;
        }
      }
      // The next save is measured against this one, so a lost comment shows up at the case that
      // lost it.
      before = after;
    }
    // cases[2] is the infoAlbum row; a row put in above it would shift this index. Asked after the
    // last save, it shows that the album outlived the saves that followed it.
    EXPECT_EQ(FfprobeEntry(path, "tags:album"), cases[2].value);
    EXPECT_EQ(DecodedAudioMd5(path), md5);
    if (f.type == FileTypeOggOpus) {
      const std::string report = RunCommand("opusinfo " + Q(path) + " 2>&1");
      EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
      EXPECT_EQ(report.find("ERROR"), std::string::npos) << report;
      // before now holds the tags read after the last save.
      EXPECT_NE(before["metadata_block_picture"].size(), 0u) << "the picture opusenc wrote";
    }
  }
}

TEST(OggOpusFlacInterop, ASaveThatChangesNothingIsByteForByte) {
  REQUIRE_TOOLS();
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    const std::string path = f.make(dir);
    const Bytes before = ReadBytes(path);
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
    // The files say 3/12. Setting the track to the number it already has must neither count as a
    // change nor drop the total.
    o.put_infoTrack(3);
    ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(ReadBytes(path), before);
  }
}

TEST(OggOpusFlacInterop, CutAndDamagedFilesGiveAClearErrorAndNoWrite) {
  REQUIRE_TOOLS();
  for (const Format& f : kFormats) {
    TempDir dir;
    const Bytes whole = ReadBytes(f.make(dir));
    std::vector<Bytes> damaged;
    // 10 bytes end inside the first page's 27-byte header. 60 bytes end after the first page of
    // the Opus file, 27 + 1 + 19 = 47 bytes, but within that of the Ogg FLAC file, 27 + 1 + 51 =
    // 79.
    for (std::size_t keep : {std::size_t{10}, std::size_t{60}, std::size_t{200}}) {
      damaged.emplace_back(whole.begin(), whole.begin() + static_cast<long>(keep));
    }
    Bytes badMagic = whole;
    // One lacing value follows the 27-byte header, so the packet starts at 28 and byte 30 is the u
    // of "OpusHead" or the L of "FLAC".
    badMagic[30] ^= 0x20;  // in the first packet's magic: the page's CRC no longer matches
    damaged.push_back(badMagic);
    for (const Bytes& bytes : damaged) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(bytes.size()));
      const std::string cut = dir.File(f.type == FileTypeOggOpus ? "cut.opus" : "cut.oga");
      WriteBytes(cut, bytes);
      int status = -1;
      // The order of the redirections matters: stderr is first joined to the captured output, then
      // stdout alone is thrown away. The other way round both would be lost.
      const std::string err = RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo write " + Q(cut) +
                                             " --set infoTitle=x 2>&1 >/dev/null",
                                         &status);
      EXPECT_NE(status, 0);
      // .oga names Ogg Vorbis: a cut Ogg FLAC file is refused as that.
      EXPECT_NE(err.find(f.type == FileTypeOggOpus ? "Ogg Opus" : "Vorbis"), std::string::npos) << err;
      EXPECT_EQ(ReadBytes(cut), bytes);
    }
  }
}

TEST(OggOpusFlacInterop, AnOggStreamOfAnotherCodecIsRefusedWithItsName) {
  REQUIRE_TOOLS();
  TempDir dir;
  const Bytes opus = ReadBytes(MakeOpus(dir));
  std::vector<OggPageView> pages = SplitPages(opus);
  ASSERT_FALSE(pages.empty());
  // The first packet made a Speex header: "Speex   " over "OpusHead".
  Bytes& first = pages[0].bytes;
  // Byte 26 holds the number of lacing values, which stand between the fixed 27 bytes and the
  // body.
  const std::size_t body = 27 + first[26];
  // Both names are 8 bytes long, counting the three spaces, so the packet's length and the lacing
  // stay right.
  std::copy_n("Speex   ", 8, first.begin() + static_cast<long>(body));
  // Without a new checksum the page would count as damaged, which is another case than the one
  // tested here.
  SealPage(first);
  const Bytes speex = JoinPages(pages);
  const std::string path = dir.File("song.opus");
  WriteBytes(path, speex);
  int status = -1;
  const std::string err = RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo " + Q(path) + " 2>&1 >/dev/null",
                                     &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("holds Speex audio, not Opus"), std::string::npos) << err;
}

TEST(OggOpusFlacInterop, OpusAndFlacNamedOggAreReadByTheirContent) {
  REQUIRE_TOOLS();
  TempDir dir;
  const Bytes opus = ReadBytes(MakeOpus(dir));
  const Bytes flac = ReadBytes(MakeOggFlac(dir));
  // bytes is a reference, so the two buffers above must outlive the table.
  struct Case {
    const char* name;
    const Bytes& bytes;
    std::int16_t type;
  };
  const Case cases[] = {{"a.ogg", opus, FileTypeOggOpus}, {"b.oga", opus, FileTypeOggOpus},
                        {"c.ogg", flac, FileTypeOggFlac}, {"d.oga", flac, FileTypeOggFlac}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    WriteBytes(path, c.bytes);
    AudioInformation2 o;
    // Set before the read, whose findings are counted below.
    o.put_DiagnosticsEnabled(true);
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(o.Type(), c.type);
    EXPECT_EQ(o.infoTitle(), U16(kScripts));
    // The first packet names the codec: its reader reads at once, vorbisfile never sees the file.
    const std::string said = std::string("the extension says Ogg Vorbis, the content is ") +
                             (c.type == FileTypeOggOpus ? "Ogg Opus" : "Ogg FLAC");
    int contentFindings = 0, vorbisRefusals = 0;
    for (const Finding& finding : o.Findings()) {
      // A finding with the right message adds 1 and one with a different message 100, so the sum
      // is 1 only for a single finding that says exactly this.
      if (finding.code == "content-type") contentFindings += finding.message == said ? 1 : 100;
      if (finding.code == "no-vorbis-stream" || finding.code == "ogg-other-codec") ++vorbisRefusals;
    }
    EXPECT_EQ(contentFindings, 1);
    EXPECT_EQ(vorbisRefusals, 0);
    // The save goes to the same .ogg or .oga name, so writing too has to follow the content and
    // not the extension.
    o.put_infoTitle(u"by content");
    ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
    AudioInformation2 again;
    ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(again.infoTitle(), u"by content");
  }
}

}  // namespace
}  // namespace audioinfo::test
