// The save rule as dispatch carries it out, with scripted readers and
// writers: what the writer is told changed, when it is not called at all,
// and which reads refuse every save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "core/dispatch.h"
#include "model/read_snapshot.h"
#include "support/fake_handlers.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

using Seen = test::RecordedSaves;
using test::RecordingWriter;

// A file of the type with a title and one cue.
void ReadTitledAudio(AudioState& state, const ByteSource&) {
  // A Frequency above 0 is what makes this read count as having found audio. ReadNothing leaves it
  // at 0, and saves after that read are refused.
  state.Frequency = 44100;
  state.infoTitle = std::u16string(u"Old");
  state.infoYear = 1999;
  // The one cue is what the cue cases below start from. Cue numbers count from 1, so put_cueNum(1)
  // selects it.
  CuePoint cue;
  cue.position = 10;
  state.cues.InsertCueSorted(cue);
}

// Found no audio: Frequency stays 0.
void ReadNothing(AudioState& state, const ByteSource&) { state.infoTitle = std::u16string(u"stale"); }

void ReadUnparsableTag(AudioState& state, const ByteSource&) {
  // The frequency is set so that the refusal can come only from the call below, not from the rule
  // about finding no audio.
  state.Frequency = 44100;
  // The text given here comes back in the error description after the words "nothing was written:
  // ".
  RefuseSavesAfterRead(state, ReadVerdict::TagUnreadable, "the file's tag can't be read");
}

// Gives the modification time in nanoseconds, so that a rewrite within the same second as the read
// would still show.
std::int64_t MtimeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The seconds are widened to 64 bits before the multiplication. For example, 2 s and 5 ns give
  // 2000000005.
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Gives each test its own directory and a four-byte a.wav. The scripted readers ignore the bytes;
// they serve to show whether the file on disk was touched.
class SaveRule : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder's fields are static and outlive a test, so what an earlier one left there has
    // to be cleared.
    Seen::writes = 0;
    Seen::edits = SaveEdits{};
    test::WriteBytes(file, {1, 2, 3, 4});
  }
  AutomationString Name() const { return test::HostName(file); }

  // The directory must be declared before the path, because members are initialised in this order
  // and the path is made from the directory.
  test::TempDir dir;
  std::string file = dir.File("a.wav");
};

// The save compares values, not calls to setters. The title is put back to the reader's own "Old",
// so both save methods return S_OK without reaching the writer, and the file keeps its bytes and
// its time.
TEST_F(SaveRule, ASaveThatChangesNothingDoesNotCallTheWriter) {
  test::ScopedHandlers fake(FileTypeWav, {.read = ReadTitledAudio, .write = RecordingWriter});
  const std::int64_t mtime = MtimeOf(file);
  AudioInformation2 o;
  // The last check on the findings needs diagnostics, so they are turned on before the read.
  o.put_DiagnosticsEnabled(true);
  ASSERT_EQ(o.GetAudioInformation(Name()), S_OK);
  o.put_infoTitle(std::u16string(u"Old"));  // set to what it was: no change
  EXPECT_EQ(o.SaveAudioInformation(Name()), S_OK);
  EXPECT_EQ(o.SetAudioInformation(Name()), S_OK);
  EXPECT_EQ(Seen::writes, 0);
  EXPECT_EQ(o.Findings().back().code, "save-unchanged");
  EXPECT_EQ(test::ReadBytes(file), (test::Bytes{1, 2, 3, 4}));
  EXPECT_EQ(MtimeOf(file), mtime);
}

// Each case reads, makes one kind of change and saves to the same file. The writer must be told
// exactly that change and nothing more.
TEST_F(SaveRule, TheWriterIsToldWhatChangedSinceTheRead) {
  struct Case {
    const char* name;
    // A plain function pointer is enough here, since the lambdas capture nothing and work on the
    // object they are given.
    void (*change)(AudioInformation2&);
    std::vector<InfoField> fields;
    bool cues;
  };
  const Case cases[] = {
      {"title", [](AudioInformation2& o) { o.put_infoTitle(std::u16string(u"New")); }, {InfoField::Title}, false},
      {"year and album",
       [](AudioInformation2& o) {
         // Two fields change in one case to show that they add up in one save. The order of
         // setting does not matter, because the result is a set of bits.
         o.put_infoYear(2001);
         o.put_infoAlbum(std::u16string(u"A"));
       },
       {InfoField::Album, InfoField::Year},
       false},
      {"genre number", [](AudioInformation2& o) { o.put_infoGenre(3); }, {InfoField::Genre}, false},
      {"a cue added", [](AudioInformation2& o) { o.InsertCue(20, 0, {}, {}, {}); }, {}, true},
      {"a cue's label",
       [](AudioInformation2& o) {
         // The label goes to the cue selected by number, so the number must be put first.
         o.put_cueNum(1);
         o.put_cueLabel(std::u16string(u"x"));
       },
       {},
       true},
  };
  test::ScopedHandlers fake(FileTypeWav, {.read = ReadTitledAudio, .write = RecordingWriter});
  for (const Case& c : cases) {
    // A new object for each case keeps the change of one case out of the next.
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(Name()), S_OK);
    c.change(o);
    Seen::writes = 0;
    EXPECT_EQ(o.SaveAudioInformation(Name()), S_OK) << c.name;
    ASSERT_EQ(Seen::writes, 1) << c.name;
    // The path is the one that was read and the file is as it was then, so a writer may rely on
    // the list of changes.
    EXPECT_TRUE(Seen::edits.sameFile) << c.name;
    // Comparing the whole set also catches a field reported by mistake. The case "year and album"
    // expects the bits of Album and Year and no others.
    std::bitset<kInfoFieldCount> expected;
    for (InfoField f : c.fields) expected.set(static_cast<std::size_t>(f));
    EXPECT_EQ(Seen::edits.fields, expected) << c.name;
    EXPECT_EQ(Seen::edits.cues, c.cues) << c.name;
  }
}

// A successful save becomes the new base for comparison. The second call finds "New" on both
// sides, returns S_OK and leaves the count at 1.
TEST_F(SaveRule, ASecondSaveOfTheSameChangeWritesNothing) {
  test::ScopedHandlers fake(FileTypeWav, {.read = ReadTitledAudio, .write = RecordingWriter});
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(Name()), S_OK);
  o.put_infoTitle(std::u16string(u"New"));
  EXPECT_EQ(o.SaveAudioInformation(Name()), S_OK);
  EXPECT_EQ(o.SaveAudioInformation(Name()), S_OK);
  EXPECT_EQ(Seen::writes, 1);
}

// A list of changes means something only against the file that was read. With another target, a
// changed file or another tag setting, the writer must be told that everything changed, although
// no field was set.
TEST_F(SaveRule, EveryFieldIsWrittenToAnotherFileOrAFileChangedSinceTheRead) {
  test::ScopedHandlers fake(FileTypeWav, {.read = ReadTitledAudio, .write = RecordingWriter});
  const std::string other = dir.File("b.wav");
  test::WriteBytes(other, {9});
  struct Case {
    const char* name;
    // These cases capture the test's locals by reference, which a plain function pointer could not
    // do.
    std::function<AutomationString(AudioInformation2&)> prepare;
  } cases[] = {
      {"another file", [&](AudioInformation2&) { return test::HostName(other); }},
      {"the file grew since the read",
       [&](AudioInformation2&) {
         // Going from four bytes to five changes the size too, so the case does not depend on how
         // fine the file system's times are.
         test::WriteBytes(file, {1, 2, 3, 4, 5});
         return Name();
       }},
      {"another tag setting than the read's",
       [&](AudioInformation2& o) {
         o.put_mp3TagInfoVersion(2);
         return Name();
       }},
  };
  for (const auto& c : cases) {
    // Called by hand because the framework runs it once per test, not per case. It clears the
    // counters and brings the file back to four bytes after the case that grew it.
    SetUp();
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(Name()), S_OK);
    // This has to run after the read, so that the change falls between the read and the save.
    const AutomationString target = c.prepare(o);
    EXPECT_EQ(o.SaveAudioInformation(target), S_OK) << c.name;
    ASSERT_EQ(Seen::writes, 1) << c.name;
    EXPECT_FALSE(Seen::edits.sameFile) << c.name;
    EXPECT_TRUE(Seen::edits.fields.all()) << c.name;
    EXPECT_TRUE(Seen::edits.cues) << c.name;
  }
  Seen::writes = 0;
  // This object has read nothing and so has no base to compare with, which makes every field count
  // as changed.
  AudioInformation2 fresh;
  EXPECT_EQ(fresh.SaveAudioInformation(Name()), S_OK) << "an object that read nothing writes what it holds";
  EXPECT_EQ(Seen::writes, 1);
  EXPECT_TRUE(Seen::edits.fields.all());
}

// The refusal belongs to the object's state, not to the path: saving to the file that was read and
// to another name both fail, and the writer is not called.
TEST_F(SaveRule, AReadThatFoundNothingRefusesEverySave) {
  struct Case {
    const char* name;
    void (*read)(AudioState&, const ByteSource&);
    std::u16string description;
  };
  const Case cases[] = {
      {"no audio", ReadNothing, u"nothing was written: the read found no WAV audio in the file"},
      {"a tag that can't be parsed", ReadUnparsableTag, u"nothing was written: the file's tag can't be read"},
  };
  for (const Case& c : cases) {
    test::ScopedHandlers fake(FileTypeWav, {.read = c.read, .write = RecordingWriter});
    AudioInformation2 o;
    // The read itself still returns S_OK; the verdict shows when a save is tried.
    EXPECT_EQ(o.GetAudioInformation(Name()), S_OK) << c.name;
    // A real change is made so that the writer's silence can't be put down to the rule for
    // unchanged saves.
    o.put_infoTitle(std::u16string(u"X"));
    EXPECT_EQ(static_cast<std::uint32_t>(o.SaveAudioInformation(Name())), 0x8004030Au) << c.name;
    EXPECT_EQ(GetErrorInfo()->description, c.description) << c.name;
    // This method gives S_OK even for a refused save, so a host learns of the refusal from
    // SaveAudioInformation.
    EXPECT_EQ(o.SetAudioInformation(Name()), S_OK);
    EXPECT_EQ(static_cast<std::uint32_t>(o.SaveAudioInformation(test::HostName(dir.File("b.wav")))), 0x8004030Au)
        << c.name << ": not to another file either";
    EXPECT_EQ(Seen::writes, 0) << c.name;
    EXPECT_EQ(test::ReadBytes(file), (test::Bytes{1, 2, 3, 4})) << c.name;
  }
}

// A state that did not come through a save has no list of changes. The answer is then that all of
// it changed, so a writer called directly writes in full.
TEST_F(SaveRule, AWriterCalledOutsideASaveIsToldEverything) {
  AudioState state;
  const SaveEdits& edits = SaveEditsOf(state);
  EXPECT_FALSE(edits.sameFile);
  EXPECT_TRUE(edits.fields.all());
  EXPECT_TRUE(edits.cues);
}

TEST(ManagedFields, AreNamedByTheirProperties) {
  EXPECT_EQ(PropertyNameOf(InfoField::Title), "infoTitle");
  EXPECT_EQ(PropertyNameOf(InfoField::GenreText), "infoGenreS");
  EXPECT_EQ(PropertyNameOf(InfoField::Track), "infoTrack");
  EXPECT_EQ(TextMemberOf(InfoField::Composer), &AudioState::infoComposer);
  // A field that is not text has no text member, so callers must be ready for null.
  EXPECT_EQ(TextMemberOf(InfoField::Year), nullptr);
}

}  // namespace
}  // namespace audioinfo
