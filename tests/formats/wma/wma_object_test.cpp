// WMA through the object: the held editor, ReadWmaFile and WriteWmaFile in
// the order of their steps, and the two content checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "core/probes.h"
#include "formats/wma/asf_tag_editor.h"
#include "formats/wma/wma_editor_factory.h"
#include "formats/wma/wma_format.h"
#include "support/asf_builder.h"
#include "support/byte_builder.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

using test::Bytes;
using test::TempDir;

// The real editor with a log of the calls whose order matters.
class LoggingEditor : public AsfTagEditor {
 public:
  // The log is only borrowed and must outlive the editor, so a test declares it before the object
  // that holds the editor.
  explicit LoggingEditor(std::vector<std::string>* log) : log_(log) {}
  // Each override notes the call and then passes it on to the real editor, so the file is really
  // changed and can be read back afterwards.
  std::int32_t Open(const AutomationString& f) override {
    log_->push_back("open");
    return AsfTagEditor::Open(f);
  }
  void Save(const AutomationString& f) override {
    log_->push_back("save");
    AsfTagEditor::Save(f);
  }
  void PutYear(const AutomationString& v) override {
    log_->push_back("year " + Narrow(v));
    AsfTagEditor::PutYear(v);
  }
  void PutTrack(const AutomationString& v) override {
    log_->push_back("track " + Narrow(v));
    AsfTagEditor::PutTrack(v);
  }
  void AddMarker(const AutomationString& name, std::int32_t t) override {
    log_->push_back("add " + Narrow(name) + " " + std::to_string(t));
    AsfTagEditor::AddMarker(name, t);
  }
  void RemoveMarker() override {
    log_->push_back("remove");
    AsfTagEditor::RemoveMarker();
  }

 private:
  // Copies each UTF-16 unit into one char, which is right for ASCII only, so names that reach the
  // log should be ASCII. A null is logged as "<null>" to set it apart from an empty text.
  static std::string Narrow(const AutomationString& v) { return v ? std::string(v->begin(), v->end()) : "<null>"; }
  std::vector<std::string>* log_;
};

// Installs a factory for the lifetime of the guard.
class FactoryGuard {
 public:
  // The factory is shared by all objects and is asked as soon as an AudioInformation2 is
  // constructed, so the guard must be declared before the object.
  explicit FactoryGuard(WmaTagEditorFactory f) { SetWmaTagEditorFactoryForTesting(std::move(f)); }
  // Clears the factory even when an ASSERT leaves the test early, so the next test does not call a
  // lambda whose captured variables are gone.
  ~FactoryGuard() { SetWmaTagEditorFactoryForTesting({}); }
};

// A file with awkward values: a year with text around it, a track beyond 16 bits, characters
// outside ASCII and markers in falling order. Marker times count units of 100 ns and include
// 5000000 (0.5 s) of preroll, so "Twelve" is stored as 125000000, or 12.5 s.
Bytes TaggedWma() {
  return test::SimpleWma({
      test::AsfContentDescription(u"Title", u"Artist", u"Copyright", u"Comments"),
      test::AsfExtendedContentDescription({
          test::TextAttribute(u"WM/AlbumTitle", u"Album"),
          test::TextAttribute(u"WM/Genre", u"Genre text"),
          test::TextAttribute(u"WM/Year", u" 1987 and more"),
          test::TextAttribute(u"WM/TrackNumber", u"70000"),
          test::TextAttribute(u"WM/Composer", u"Comp\u00e9ser"),
          test::TextAttribute(u"WM/EncodedBy", u"Enc"),
          test::TextAttribute(u"WM/OriginalArtist", u"Orig"),
          test::TextAttribute(u"WM/AuthorURL", u"http://u"),
      }),
      test::AsfCodecList(u"Windows Media Audio 9", u"\u20ac 64 kbps", 0x161),
      test::AsfMarkerObject({{5000000 + 120000000, u"Twelve"}, {5000000 + 20000000, u"Two"}}),
  });
}

TEST(WmaObject, EditorIsHeldFromConstruction) {
  AudioInformation2 o;
  EXPECT_EQ(o.WmaFormatEnabled(), 1);
  // The class of the editor tells where it was made: construction asks for the Initial one,
  // enabling later for the OnEnable one.
  EXPECT_NE(dynamic_cast<WmaTagEditorInitial*>(o.state().wmaTagEditor.get()), nullptr);
  o.put_WmaFormatEnabled(0);
  EXPECT_EQ(o.WmaFormatEnabled(), 0);
  o.put_WmaFormatEnabled(0x10000);  // only the low 16 bits count
  EXPECT_EQ(o.WmaFormatEnabled(), 0);
  // The low 16 bits of -1 are not zero, so this enables the format; reading it back gives 1 and
  // not the value that was put.
  o.put_WmaFormatEnabled(-1);
  EXPECT_EQ(o.WmaFormatEnabled(), 1);
  EXPECT_NE(dynamic_cast<WmaTagEditorOnEnable*>(o.state().wmaTagEditor.get()), nullptr);
}

TEST(WmaObject, EnablingTwiceCreatesOneEditor) {
  int made = 0;
  FactoryGuard guard([&](WmaTagEditorClass c) -> std::unique_ptr<WmaTagEditor> {
    ++made;
    // A factory that returns null leaves the object usable but without an editor, which
    // WmaFormatEnabled() reports as 0.
    if (c == WmaTagEditorClass::Initial) return nullptr;  // creation at construction fails
    return std::make_unique<WmaTagEditorOnEnable>();
  });
  AudioInformation2 o;
  EXPECT_EQ(made, 1);
  EXPECT_EQ(o.WmaFormatEnabled(), 0);
  o.put_WmaFormatEnabled(1);
  o.put_WmaFormatEnabled(1);
  // One failed attempt at construction and one at the first enabling; the second enabling finds an
  // editor in place and makes none.
  EXPECT_EQ(made, 2);
  EXPECT_EQ(o.WmaFormatEnabled(), 1);
}

TEST(WmaObject, ReadsTextsNumbersAndMarkersAsCues) {
  TempDir dir;
  std::string path = dir.File("x.wma");
  Bytes bytes = TaggedWma();
  test::WriteBytes(path, bytes);
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(test::HostName(path)), S_OK);
  EXPECT_EQ(o.Type(), FileTypeWma);
  EXPECT_EQ(o.Frequency(), 44100);
  EXPECT_EQ(o.Channels(), 2);
  EXPECT_EQ(o.BitsPerSample(), 16);
  EXPECT_EQ(o.Bitrate(), 128000);
  EXPECT_EQ(o.Duration(), 3000);
  // Follows from the duration and rate above: 3 s * 44100 = 132300.
  EXPECT_EQ(o.Samples(), 132300);
  EXPECT_EQ(o.Size(), static_cast<std::int32_t>(bytes.size()));
  EXPECT_EQ(o.FormatTag(), 0);
  // The format text goes through the 8-bit rule; the euro sign is in Windows-1252.
  EXPECT_EQ(o.FormatString(), u"Windows Media Audio 9, \u20ac 64 kbps");
  EXPECT_EQ(o.infoTitle(), u"Title");
  EXPECT_EQ(o.infoArtist(), u"Artist");
  EXPECT_EQ(o.infoCopyright(), u"Copyright");
  EXPECT_EQ(o.infoComments(), u"Comments");
  EXPECT_EQ(o.infoAlbum(), u"Album");
  EXPECT_EQ(o.infoGenreS(), u"Genre text");
  // The genre text is kept as it is in infoGenreS(), while the number falls back to GenreOther.
  EXPECT_EQ(o.infoGenre(), GenreOther);
  // Read from " 1987 and more": the leading space is skipped and the text after the digits
  // ignored.
  EXPECT_EQ(o.infoYear(), 1987);
  // The number is cut to 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(o.infoTrack(), static_cast<std::int16_t>(70000));
  EXPECT_EQ(o.infoComposer(), u"Comp\u00e9ser");  // texts from ASF are UTF-16 and stay so
  EXPECT_EQ(o.infoEncodedBy(), u"Enc");
  EXPECT_EQ(o.infoOriginalArtist(), u"Orig");
  EXPECT_EQ(o.infoURL(), u"http://u");
  // A marker at 12 s in a 44100 Hz file is a cue at 529200; cues are sorted.
  ASSERT_EQ(o.cueCount(), 2);
  // The file lists "Twelve" first, but cues are ordered by position, so cue 1 is "Two" at 2 *
  // 44100 = 88200.
  o.put_cueNum(1);
  EXPECT_EQ(o.cuePosition(), 88200);
  EXPECT_EQ(o.cueLabel(), u"Two");
  o.put_cueNum(2);
  EXPECT_EQ(o.cuePosition(), 529200);
  EXPECT_EQ(o.cueLabel(), u"Twelve");
  // These markers supply a time and a name, so the other parts of the cue stay empty.
  EXPECT_EQ(o.cueNote(), u"");
  EXPECT_EQ(o.cueText(), u"");
  EXPECT_EQ(o.cueLength(), 0);
}

TEST(WmaObject, WithoutEditorReadAndWriteDoNothing) {
  TempDir dir;
  std::string path = dir.File("x.wma");
  Bytes bytes = TaggedWma();
  test::WriteBytes(path, bytes);
  AudioInformation2 o;
  o.put_WmaFormatEnabled(0);
  ASSERT_EQ(o.GetAudioInformation(test::HostName(path)), S_OK);
  // The type is set even without an editor; what stays at its default is everything the editor
  // would have read.
  EXPECT_EQ(o.Type(), FileTypeWma);
  EXPECT_EQ(o.Frequency(), 0);
  EXPECT_EQ(o.infoTitle(), u"");
  EXPECT_EQ(o.infoGenre(), GenreOther);
  EXPECT_EQ(o.cueCount(), 0);
  EXPECT_EQ(o.FormatString(), u"");
  o.put_infoTitle(u"changed");
  // The save reports success although it writes nothing, so S_OK alone does not tell that the
  // changed title reached the file.
  EXPECT_EQ(o.SetAudioInformation(test::HostName(path)), S_OK);
  EXPECT_EQ(test::ReadBytes(path), bytes);
}

TEST(WmaObject, WritesInTheOrderOfItsSteps) {
  std::vector<std::string> log;
  FactoryGuard guard([&](WmaTagEditorClass) { return std::make_unique<LoggingEditor>(&log); });
  TempDir dir;
  std::string path = dir.File("x.wma");
  test::WriteBytes(path, TaggedWma());
  AudioInformation2 o;
  o.GetAudioInformation(test::HostName(path));
  // Both numbers differ from those just read (1987 and 4464), so both count as changed and must
  // appear in the log.
  o.put_infoYear(0);
  o.put_infoTrack(-5);
  o.put_infoTitle(u"New");
  // Position 100000 lies between the cues at 88200 and 529200, so the new cue becomes the second
  // of three.
  o.InsertCue(100000, 0, u"two seconds");
  // Drops the calls made while reading. The list below has no "open", so the save works on the
  // editor that the read left open.
  log.clear();
  ASSERT_EQ(o.SetAudioInformation(test::HostName(path)), S_OK);
  // The two old markers are removed before the three cues are added in order, otherwise the old
  // ones would stay beside the new. Times are whole seconds, and "save" comes last because it
  // writes what the earlier steps put into the editor.
  std::vector<std::string> expected = {"year 0",  "track -5", "remove", "remove",
                                       "add Two 2", "add two seconds 2", "add Twelve 12", "save"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(o.cueNum(), 3);  // the last cue is current afterwards

  // A new object has to read the file, so these checks cover what was stored and not what the
  // first object still holds.
  AudioInformation2 check;
  check.GetAudioInformation(test::HostName(path));
  EXPECT_EQ(check.infoTitle(), u"New");
  EXPECT_EQ(check.infoYear(), 0);
  EXPECT_EQ(check.infoTrack(), -5);
  EXPECT_EQ(check.infoAlbum(), u"Album");
  ASSERT_EQ(check.cueCount(), 3);
  // After the save both "Two" and "two seconds" lie at 2 s; cues at the same position keep the
  // order of the file.
  check.put_cueNum(2);
  EXPECT_EQ(check.cuePosition(), 88200);  // 100000 / 44100 = 2 s
  EXPECT_EQ(check.cueLabel(), u"two seconds");
}

TEST(WmaObject, YearZeroIsWrittenAsText) {
  TempDir dir;
  std::string path = dir.File("x.wma");
  test::WriteBytes(path, TaggedWma());
  AudioInformation2 o;
  o.GetAudioInformation(test::HostName(path));
  o.put_infoYear(0);
  o.SetAudioInformation(test::HostName(path));
  // The text is read with an editor, because the object would report year 0 for a stored "0" and
  // for a missing year alike.
  WmaTagEditorInitial e;
  e.Open(test::HostName(path));
  EXPECT_EQ(e.GetYear(), u"0");
  // The track reads as 4464 (70000 in 16 bits) and was not changed: its text stays.
  EXPECT_EQ(e.GetTrack(), u"70000");
}

// Markers between whole seconds, as ffmpeg writes chapters (preroll 500 ms).
Bytes WmaWithChapterMarkers() {
  // Without the preroll the markers lie at 1.25 s and 2.7 s. As cues they become 1 s and 2 s, so
  // markers rebuilt from the cues would lose the fractions.
  return test::SimpleWma({test::AsfMarkerObject({{5000000 + 12500000, u"Intro", 512, 1750},
                                                  {5000000 + 27000000, u"Middle", 1024, 3200}})});
}

TEST(WmaObject, MarkersTheHostDidNotChangeKeepTheirExactTimes) {
  TempDir dir;
  std::string path = dir.File("x.wma");
  test::WriteBytes(path, WmaWithChapterMarkers());
  Diagnostics quiet;
  const Bytes before = test::ReadBytes(path);
  // The markers are parsed straight from the bytes, since the object shows whole seconds only and
  // could not reveal a lost fraction.
  const std::vector<AsfMarker> markers =
      ParseAsfHeader(before, static_cast<std::int64_t>(before.size()), quiet).markers;
  ASSERT_EQ(markers.size(), 2u);

  AudioInformation2 o;
  o.GetAudioInformation(test::HostName(path));
  ASSERT_EQ(o.cueCount(), 2);
  // Saving what was read changes nothing.
  o.SetAudioInformation(test::HostName(path));
  EXPECT_EQ(test::ReadBytes(path), before);

  // A text change leaves the markers as they were.
  o.put_infoArtist(std::u16string(u"Artist"));
  o.SetAudioInformation(test::HostName(path));
  Bytes after = test::ReadBytes(path);
  AsfHeader header = ParseAsfHeader(after, static_cast<std::int64_t>(after.size()), quiet);
  EXPECT_EQ(header.markers, markers);

  // Removing one keeps the other whole; a new one gets the whole seconds asked for.
  o.GetAudioInformation(test::HostName(path));
  // Cue 1 is "Intro", so "Middle" is the marker that has to survive with its 2.7 s.
  o.put_cueNum(1);
  o.DeleteCue();
  o.InsertCue(44100 * 3, 0, u"Three");
  o.SetAudioInformation(test::HostName(path));
  after = test::ReadBytes(path);
  header = ParseAsfHeader(after, static_cast<std::int64_t>(after.size()), quiet);
  ASSERT_EQ(header.markers.size(), 2u);
  EXPECT_EQ(header.markers[0], markers[1]);
  EXPECT_EQ(header.markers[1].name, u"Three");
  // 3 s are 30000000 units of 100 ns, and the preroll is added again when the marker is written.
  EXPECT_EQ(header.markers[1].presentationTime, 5000000u + 30000000u);
}

TEST(WmaObject, MarkersOfOneTimeOrOutOfOrderStayAsTheFileHasThem) {
  TempDir dir;
  std::string path = dir.File("x.wma");
  // The latest marker comes first and three markers share one time. Writing the cues in sorted
  // order would move "Late" to the end, and matching by time alone could not tell "A", "B" and "C"
  // apart.
  test::WriteBytes(path, test::SimpleWma({test::AsfMarkerObject({{5000000 + 30000000, u"Late"},
                                                                  {5000000 + 10000000, u"A"},
                                                                  {5000000 + 10000000, u"B"},
                                                                  {5000000 + 10000000, u"C"}})}));
  const Bytes before = test::ReadBytes(path);
  // Each round reads the result of the one before with a new object, so a change that shows only
  // after repeated saves is caught too.
  for (int save = 0; save < 3; ++save) {
    AudioInformation2 o;
    o.GetAudioInformation(test::HostName(path));
    ASSERT_EQ(o.cueCount(), 4);
    o.SetAudioInformation(test::HostName(path));
    EXPECT_EQ(test::ReadBytes(path), before);
  }
}

TEST(WmaObject, AYearOrTrackTheFileLacksIsNotWrittenAsZero) {
  TempDir dir;
  std::string path = dir.File("x.wma");
  // This file has neither year nor track. The object holds them as numbers and must remember that
  // they were not set, or saving the artist would add them as "0".
  test::WriteBytes(path, test::SimpleWma());
  AudioInformation2 o;
  o.GetAudioInformation(test::HostName(path));
  o.put_infoArtist(std::u16string(u"Artist"));
  o.SetAudioInformation(test::HostName(path));
  WmaTagEditorInitial e;
  e.Open(test::HostName(path));
  EXPECT_EQ(e.GetArtist(), u"Artist");
  EXPECT_EQ(e.GetYear(), u"");
  EXPECT_EQ(e.GetTrack(), u"");
  // A number the host sets is written.
  o.put_infoTrack(3);
  o.SetAudioInformation(test::HostName(path));
  // The editor must open the file again to see the second save. Only the track was set, so the
  // year must still be missing.
  e.Open(test::HostName(path));
  EXPECT_EQ(e.GetYear(), u"");
  EXPECT_EQ(e.GetTrack(), u"3");
}

TEST(WmaObject, CuesWithoutFrequencyBecomeMarkersAtZero) {
  TempDir dir;
  std::string path = dir.File("x.wma");
  test::AsfAudioStreamOptions audio;
  // With a rate of 0 a cue position cannot be turned into seconds.
  audio.rate = 0;
  test::WriteBytes(path, test::SimpleWma({}, audio));
  AudioInformation2 o;
  o.GetAudioInformation(test::HostName(path));
  EXPECT_EQ(o.Frequency(), 0);
  // Position 1000 divided by a frequency of 0 has no result, so the marker is expected at time 0
  // instead of being dropped.
  o.InsertCue(1000, 0, u"c");
  o.SetAudioInformation(test::HostName(path));
  WmaTagEditorInitial e;
  e.Open(test::HostName(path));
  ASSERT_EQ(e.GetMarkerCount(), 1);
  // Markers are selected by a number that starts at 1, and GetMarkerTime() then refers to the
  // selected one.
  e.SelectMarker(1);
  EXPECT_EQ(e.GetMarkerTime(), 0);
}

TEST(WmaObject, MarkerPositionsStayInRange) {
  TempDir dir;
  std::string path = dir.File("x.wma");
  // 200000 s at 44100 Hz is past 32 bits: the cue stays at the last position.
  test::WriteBytes(path, test::SimpleWma({test::AsfMarkerObject({{5000000 + 200000ull * 10000000, u"late"}})}));
  AudioInformation2 o;
  o.GetAudioInformation(test::HostName(path));
  ASSERT_EQ(o.cueCount(), 1);
  // 200000 * 44100 is 8820000000, above the largest 32-bit value 4294967295. The cast compares the
  // position as unsigned, since its top bit is set.
  EXPECT_EQ(static_cast<std::uint32_t>(o.cuePosition()), 0xFFFFFFFFu);
}

TEST(WmaObject, IsWmaFile) {
  TempDir dir;
  // The names are misleading on purpose: the WMA file is called x.dat and the text file t.wma, so
  // the answer has to come from the content.
  std::string wma = dir.File("x.dat"), text = dir.File("t.wma"), noAudio = dir.File("v.wma");
  test::WriteBytes(wma, TaggedWma());
  test::WriteBytes(text, test::ByteBuilder().Text("hello").Build());
  test::AsfAudioStreamOptions video;
  // A well-formed ASF file whose stream is video must not count as WMA.
  video.streamType = test::asf_guid::kVideoMedia;
  test::WriteBytes(noAudio, test::SimpleWma({}, video));
  AudioInformation2 o;
  // Neither 0 nor 1, so the first check shows that the call really sets the result.
  VariantBool r = 5;
  EXPECT_EQ(o.IsWMAFile(test::HostName(wma), r), S_OK);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(o.IsWMAFile(test::HostName(text), r), S_OK);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(o.IsWMAFile(test::HostName(noAudio), r), S_OK);
  EXPECT_EQ(r, 0);
  EXPECT_NE(o.IsWMAFile(test::HostName(dir.File("missing.wma")), r), S_OK);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(o.Type(), FileTypeNone);  // IsWMAFile leaves Type alone
  o.put_WmaFormatEnabled(0);
  // Without an editor the answer is 0 even for a real WMA file, and the call still succeeds.
  EXPECT_EQ(o.IsWMAFile(test::HostName(wma), r), S_OK);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(o.IsWMAFile(test::HostName(dir.File("missing.wma")), r), S_OK);  // without an editor: no error
  EXPECT_EQ(r, 0);
}

// What the search of IsAudioFile answers for a WMA file under a name of another
// type: the probes before the WMA check decide unless all of them say 0.
bool ExpectedChainAnswer(const std::string& path) {
  AudioState state;
  for (std::int16_t type : {FileTypeWav, FileTypeMpeg, FileTypeOggVorbis, FileTypeMpc, FileTypeAvi}) {
    // A probe answers 0 for "undecided", which passes the file on; a positive value means yes and
    // a negative one no, and both end the search. Running the real probes keeps the expectation in
    // step with what they answer.
    int result = RunProbe(state, type, path);
    if (result != 0) return result > 0;
  }
  return true;  // the WMA check says yes
}

TEST(WmaObject, IsAudioFileChain) {
  TempDir dir;
  AudioInformation2 o;
  VariantBool r = 0;
  for (const char* name : {"x.wma", "x.WMA"}) {
    std::string path = dir.File(name);
    test::WriteBytes(path, TaggedWma());
    EXPECT_EQ(o.IsAudioFile(test::HostName(path), r), S_OK);
    EXPECT_EQ(r, 1) << name;  // the WMA check runs first
    EXPECT_EQ(o.Type(), FileTypeWma);
  }
  {
    // WAV, MPEG, Ogg Vorbis and Musepack answer 0 for a WMA file, then the WMA check.
    std::string path = dir.File("x.avi");
    test::WriteBytes(path, TaggedWma());
    EXPECT_EQ(o.IsAudioFile(test::HostName(path), r), S_OK);
    EXPECT_EQ(r, 1);
    // The answer is yes because of the content, yet Type() is FileTypeAvi, so it does not tell
    // here which check said yes.
    EXPECT_EQ(o.Type(), FileTypeAvi);
  }
  // Under "x.mp3" or "x.dat" the AVI probe comes before the WMA check; once it
  // answers -1 for files that are not AVI, the answer is no.
  for (const char* name : {"x.mp3", "x.dat"}) {
    std::string path = dir.File(name);
    test::WriteBytes(path, TaggedWma());
    EXPECT_EQ(o.IsAudioFile(test::HostName(path), r), S_OK);
    // r is a VariantBool, so it is compared with 1 first to get a bool that matches the helper's
    // result.
    EXPECT_EQ(r == 1, ExpectedChainAnswer(path)) << name;
  }
  {
    // A text file named x.wma: the WMA check says no, and the other probes follow.
    std::string path = dir.File("t.wma");
    test::WriteBytes(path, test::ByteBuilder().Text("just text").Build());
    EXPECT_EQ(o.IsAudioFile(test::HostName(path), r), S_OK);
    EXPECT_EQ(r, 0);
  }
  {
    o.put_WmaFormatEnabled(0);
    // The first loop left a real WMA file under this name, so only the missing editor can turn the
    // answer into 0.
    std::string path = dir.File("x.wma");
    EXPECT_EQ(o.IsAudioFile(test::HostName(path), r), S_OK);
    EXPECT_EQ(r, 0);
  }
}

TEST(WmaObject, IsInfoSupportedSaysNoForWma) {
  TempDir dir;
  std::string path = dir.File("x.wma");
  test::WriteBytes(path, TaggedWma());
  AudioInformation2 o;
  // Starts at 1 so that the 0 below must come from the call; the "no" is an answer and not an
  // error, hence S_OK.
  VariantBool r = 1;
  EXPECT_EQ(o.IsInfoSupported(test::HostName(path), r), S_OK);
  EXPECT_EQ(r, 0);
}

}  // namespace
}  // namespace audioinfo
