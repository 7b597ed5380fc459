// Saves of MPEG files that change what the caller changed: the ID3v2 tag
// keeps its version and its other frames, dates stay consistent, and an
// ID3v1 tag that can't hold a text gets an ID3v2 tag beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_reader.h"
#include "platform/byte_source.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

// Twenty frames by default, above the ten that the probe in the last test asks for.
Bytes Audio(int frames = 20) { return Frames(FrameKind{}, frames); }

// A copy of identifier and body, so a result stays usable after the reader's source is gone.
struct Frame {
  std::string id;
  Bytes body;
};
// Version 0 with no frames is what stays when no tag could be read, so a version check also fails
// on a file that lost its tag.
struct Tag {
  int version = 0;
  std::vector<Frame> frames;
  // Gives the first frame with the identifier, or null. The pointer leads into this tag's vector
  // and is valid as long as that is unchanged.
  const Frame* Find(std::string_view id) const {
    for (const Frame& f : frames) {
      if (f.id == id) return &f;
    }
    return nullptr;
  }
};

// Reads a saved file's leading ID3v2 tag straight from the bytes, so the checks see the stored
// frames and not what AudioInformation2 makes of them. Bodies are loaded in full because the tests
// decode them.
Tag FirstTagOf(const Bytes& file) {
  MemoryByteSource source(file);
  Diagnostics quiet;
  Tag out;
  for (const Id3v2Place& place : LocateId3v2Tags(source, quiet)) {
    if (std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, place, Id3v2Bodies::All, quiet)) {
      out.version = tag->header.majorVersion;
      for (const audioinfo::Id3v2Frame& f : tag->frames) out.frames.push_back({f.id, f.body});
    }
    // Stops after the first place even when that tag could not be read; a later tag must not hide
    // a broken first one.
    break;
  }
  return out;
}

// Runs one read, change and save for each call. Save writes the given bytes to the same path
// first, so a second call in a test starts from its argument and not from the previous result.
class Id3SaveRule : public ::testing::Test {
 protected:
  // Reads with --tag-version auto, changes, saves; the file's bytes after.
  Bytes Save(const Bytes& file, const std::function<void(AudioInformation2&)>& change) {
    const std::string path = dir_.File("song.mp3");
    WriteBytes(path, file);
    AudioInformation2 o;
    o.put_mp3TagVersionAuto(true);
    o.put_DiagnosticsEnabled(true);
    EXPECT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    // The object that read the file also saves it, so fields the change leaves alone still hold
    // the file's values.
    change(o);
    EXPECT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
    // Copied because the object ends with this call. Found() therefore speaks of the latest Save,
    // and a finding of an earlier one is gone.
    findings_ = o.Findings();
    return ReadBytes(path);
  }
  bool Found(std::string_view code) const {
    return std::any_of(findings_.begin(), findings_.end(), [&](const Finding& f) { return f.code == code; });
  }
  TempDir dir_;
  std::vector<Finding> findings_;
};

TEST_F(Id3SaveRule, AnId3v24TagStaysId3v24WithItsFramesAsTheyWere) {
  Bytes frames;
  const Bytes artists = Id3v24Frame("TPE1", EncodedText(3, {u"Alice", u"Bob"}));
  const Bytes originalDate = Id3v24Frame("TDOR", EncodedText(0, {u"2013-08-30"}));
  const Bytes sortName = Id3v24Frame("TSOP", EncodedText(0, {u"Alice"}));
  const Bytes released = Id3v24Frame("TDRL", EncodedText(0, {u"2014-01-02"}));
  // Four of the five frames stand for fields the test leaves alone. TPE1 holds two names, which a
  // writer that rebuilt it from the single infoArtist value would reduce to one.
  for (const Bytes& f : {Id3v24Frame("TIT2", EncodedText(0, {u"Old"})), artists, originalDate, sortName, released}) {
    Append(frames, f);
  }
  // The new title takes 20 bytes in UTF-8 (8 + 5 + 1 + 6) against 3 for the old one; 200 bytes of
  // padding absorb the difference, so the file size can stay equal.
  Bytes file = Id3v2TagBytes(frames, 200, 4);
  Append(file, Audio());
  const Bytes saved = Save(file, [](AudioInformation2& o) { o.put_infoTitle(u"Nouveau \u00e9t\u00e9 \u65e5\u672c"); });
  const Tag tag = FirstTagOf(saved);
  EXPECT_EQ(tag.version, 4);
  ASSERT_NE(tag.Find("TIT2"), nullptr);
  EXPECT_EQ(tag.Find("TIT2")->body[0], 3) << "new text in UTF-8";
  // The other frames keep their bytes, in their place.
  for (const Bytes& kept : {artists, originalDate, sortName, released}) {
    // The search is for header and body together, so a changed size or flag byte fails it as well
    // as a changed text.
    EXPECT_NE(std::search(saved.begin(), saved.end(), kept.begin(), kept.end()), saved.end());
  }
  EXPECT_EQ(saved.size(), file.size()) << "saved in the old tag's space";
  AudioInformation2 again;
  again.put_mp3TagVersionAuto(true);
  WriteBytes(dir_.File("again.mp3"), saved);
  ASSERT_EQ(again.GetAudioInformation(HostName(dir_.File("again.mp3"))), S_OK);
  EXPECT_EQ(again.infoTitle(), AutomationString(u"Nouveau \u00e9t\u00e9 \u65e5\u672c"));
  EXPECT_EQ(again.infoArtist(), AutomationString(u"Alice"));  // the first of the list
}

TEST_F(Id3SaveRule, DatesStayConsistent) {
  struct Case {
    const char* name;
    int version;
    std::vector<Bytes> frames;
    std::vector<std::string> gone;  // identifiers the year change removes
    std::string yearId;
    std::u16string yearText;
  };
  // In ID3v2.3 the year, the day and month, and the time are separate frames: 1999 with 2709 is 27
  // September 1999. Keeping TDAT beside a new year would give 27 September 2001, a date nobody
  // set. ID3v2.4 has it all in TDRC, so the whole text shrinks to the year.
  const Case cases[] = {
      {"ID3v2.3 with TDAT and TIME",
       3,
       {Id3v2TextFrame("TYER", "1999"), Id3v2TextFrame("TDAT", "2709"), Id3v2TextFrame("TIME", "1200")},
       {"TDAT", "TIME"},
       "TYER",
       u"2001"},
      {"ID3v2.4 with a full recording time", 4, {Id3v24Frame("TDRC", EncodedText(0, {u"1999-09-27T12:00"}))}, {}, "TDRC",
       u"2001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes frames;
    for (const Bytes& f : c.frames) Append(frames, f);
    Append(frames, c.version == 4 ? Id3v24Frame("TIT2", EncodedText(0, {u"T"})) : Id3v2TextFrame("TIT2", "T"));
    Bytes file = Id3v2TagBytes(frames, 100, c.version);
    Append(file, Audio());
    const Tag tag = FirstTagOf(Save(file, [](AudioInformation2& o) { o.put_infoYear(2001); }));
    EXPECT_EQ(tag.version, c.version);
    for (const std::string& id : c.gone) EXPECT_EQ(tag.Find(id), nullptr) << id;
    ASSERT_NE(tag.Find(c.yearId), nullptr);
    EXPECT_EQ(ReadTextContent(c.version, tag.Find(c.yearId)->body), c.yearText);
  }
}

TEST_F(Id3SaveRule, ATrackChangeKeepsTheTotal) {
  Bytes file = Id3v2TagBytes(Id3v2TextFrame("TRCK", "3/12"), 50);
  Append(file, Audio());
  // The setter takes a bare number, so the "/12" can come from nowhere but the old frame: "3/12"
  // becomes "7/12".
  const Tag tag = FirstTagOf(Save(file, [](AudioInformation2& o) { o.put_infoTrack(7); }));
  ASSERT_NE(tag.Find("TRCK"), nullptr);
  EXPECT_EQ(ReadTextContent(3, tag.Find("TRCK")->body), u"7/12");
}

TEST_F(Id3SaveRule, AnId3v22TagIsConvertedOnlyWhenAChangeIsWritten) {
  Bytes frames = Id3v22Frame("TT2", Bytes{0, 'O', 'l', 'd'});
  Append(frames, Id3v22Frame("TP1", Bytes{0, 'B', 'a', 'n', 'd'}));
  Bytes file = Id3v2TagBytes(frames, 50, 2);
  Append(file, Audio());
  // Setting the value the tag already has is no change. The comparison is byte for byte, so a
  // conversion to ID3v2.3 would show here.
  EXPECT_EQ(Save(file, [](AudioInformation2& o) { o.put_infoTitle(u"Old"); }), file) << "nothing changed";
  const Tag tag = FirstTagOf(Save(file, [](AudioInformation2& o) { o.put_infoTitle(u"New"); }));
  EXPECT_EQ(tag.version, 3);
  // The untouched artist must come across too, with its three-letter TP1 turned into TPE1.
  ASSERT_NE(tag.Find("TPE1"), nullptr);
  EXPECT_EQ(ReadTextContent(3, tag.Find("TIT2")->body), u"New");
}

TEST_F(Id3SaveRule, AnId3v1TagThatCantHoldATextGetsAnId3v2TagBeside) {
  Bytes file = Audio();
  Append(file, Id3v1Bytes({.title = "Short", .artist = "Band"}));
  // 48 characters, against the 30 bytes of the ID3v1 title field.
  const std::u16string title = u"A title longer than the thirty bytes ID3v1 holds";
  const Bytes saved = Save(file, [&](AudioInformation2& o) { o.put_infoTitle(title); });
  EXPECT_TRUE(Found("id3v2-added"));
  const Tag tag = FirstTagOf(saved);
  EXPECT_EQ(tag.version, 3);
  ASSERT_NE(tag.Find("TIT2"), nullptr);
  EXPECT_EQ(ReadTextContent(3, tag.Find("TIT2")->body), title);
  // The artist was not changed and fits ID3v1, yet it must be in the new tag: a reader that
  // prefers ID3v2 would otherwise find no artist.
  ASSERT_NE(tag.Find("TPE1"), nullptr) << "the new tag holds every field";
  // The ID3v1 tag keeps what it can.
  EXPECT_EQ(std::string(saved.end() - 125, saved.end() - 95).substr(0, 5), "A tit");

  const Bytes fits = Save(file, [](AudioInformation2& o) { o.put_infoTitle(u"Fits"); });
  EXPECT_FALSE(Found("id3v2-added"));
  EXPECT_EQ(fits.size(), file.size()) << "no ID3v2 tag for a text ID3v1 holds";
}

// Tags other programs write, read as peers read them.
TEST(Id3v2PeerForms, AreRead) {
  struct Case {
    const char* name;
    Bytes tag;
    std::u16string title;
    // Null means that findings are not checked for this case, not that there are none.
    const char* finding;
  };
  // The length 4 keeps the zero byte; without it the string would end after "TT2" and the frame
  // header would be a byte short.
  Bytes v22Ids = Id3v23Frame(std::string("TT2\0", 4), Bytes{0, 'T', 'w', 'o'});
  Bytes cut = Id3v2TextFrame("TIT2", "Cut short");
  // Byte 7 is the lowest byte of the frame's size, which follows the four-byte identifier.
  cut[7] = static_cast<std::uint8_t>(cut[7] + 40);  // claims 40 bytes more than the tag holds
  // Encoding byte 1 means UTF-16, here high byte first and with no mark to say so. Read low byte
  // first, the two letters would become U+4200 and U+4500.
  Bytes noBom = Id3v23Frame("TIT2", Bytes{1, 0, 'B', 0, 'E'});
  const Case cases[] = {
      {"an ID3v2.2 identifier in an ID3v2.3 tag", Id3v2TagBytes(v22Ids), u"Two", nullptr},
      {"a frame past the tag's end", Id3v2TagBytes(cut), u"Cut short", "id3v2-frame-cut"},
      {"UTF-16 without a byte order mark", Id3v2TagBytes(noBom), u"BE", nullptr},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = c.tag;
    Append(file, Audio());
    WriteBytes(dir.File("a.mp3"), file);
    AudioInformation2 o;
    o.put_mp3TagInfoVersion(2);
    o.put_DiagnosticsEnabled(true);
    ASSERT_EQ(o.GetAudioInformation(HostName(dir.File("a.mp3"))), S_OK);
    EXPECT_EQ(o.infoTitle(), AutomationString(c.title));
    if (c.finding) {
      const auto& f = o.Findings();
      EXPECT_TRUE(std::any_of(f.begin(), f.end(), [&](const Finding& x) { return x.code == c.finding; }));
    }
  }
}

// A short stream reads; a few stray frames in noise do not.
TEST(ShortMpegStreams, ReadWhenTheirFramesChainToTheEnd) {
  struct Case {
    const char* name;
    Bytes file;
    bool audio;
  };
  // Here the chain of frames ends at the ID3v1 tag and not at the end of the file.
  Bytes tagged = Frames(FrameKind{}, 3);
  Append(tagged, Id3v1Bytes({.title = "Click"}));
  // 0x55 can't start a frame, since a frame's first byte is 0xFF; the header copied in below is
  // the one candidate.
  Bytes noise(3000, 0x55);
  // Qualified because the struct Frame above hides the builder function of the same name.
  const Bytes stray = test::Frame(FrameKind{});
  std::copy(stray.begin(), stray.begin() + 4, noise.begin() + 700);
  const Case cases[] = {
      {"one frame", Frames(FrameKind{}, 1), true},
      {"nine frames", Frames(FrameKind{}, 9), true},
      {"three frames and ID3v1", tagged, true},
      {"a stray header in noise", noise, false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.File("a.mp3"), c.file);
    AudioInformation2 o;
    o.put_DiagnosticsEnabled(true);
    // The read returns S_OK for the noise as well, so a refusal shows in the findings and the
    // properties.
    ASSERT_EQ(o.GetAudioInformation(HostName(dir.File("a.mp3"))), S_OK);
    const auto& f = o.Findings();
    const bool refused = std::any_of(f.begin(), f.end(), [](const Finding& x) { return x.code == "probe-refuses"; });
    EXPECT_EQ(!refused && o.Frequency() == 44100, c.audio);
    // Starts as true, so the false expected below has to come from the call.
    VariantBool isMp3 = kTrue;
    o.IsMP3File(HostName(dir.File("a.mp3")), isMp3);
    EXPECT_EQ(isMp3, kFalse) << "the probe keeps its 10 frames";
    o.put_infoTitle(u"x");
    // Saving follows reading: streams that read can be saved, and the noise gets an error code.
    EXPECT_EQ(o.SaveAudioInformation(HostName(dir.File("a.mp3"))) == S_OK, c.audio);
  }
}

}  // namespace
}  // namespace audioinfo::test
