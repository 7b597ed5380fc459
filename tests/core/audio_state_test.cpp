// The object's state after construction, its setters and the reset of a read.
#include <gtest/gtest.h>

#include "audioinfo/audio_information.h"
#include "core/dispatch.h"
#include "support/test_files.h"
#include "support/fake_handlers.h"

namespace audioinfo {
namespace {

using TextGetter = AutomationString (AudioInformation2::*)() const;
using TextSetter = HRESULT (AudioInformation2::*)(const AutomationString&);

// Pairs a property's getter and setter as member pointers, so that one loop can put all rows
// through the same checks. The name is there only to tell which row failed.
struct TextProperty {
  const char* name;
  TextGetter get;
  TextSetter put;
};

// Used by both the initial-value test and the null and zero-character test; a text property gets
// both kinds of check by having a row here.
const TextProperty kTextProperties[] = {
    {"infoAlbum", &AudioInformation2::infoAlbum, &AudioInformation2::put_infoAlbum},
    {"infoArtist", &AudioInformation2::infoArtist, &AudioInformation2::put_infoArtist},
    {"infoComments", &AudioInformation2::infoComments, &AudioInformation2::put_infoComments},
    {"infoCopyright", &AudioInformation2::infoCopyright, &AudioInformation2::put_infoCopyright},
    {"infoTitle", &AudioInformation2::infoTitle, &AudioInformation2::put_infoTitle},
    {"infoURL", &AudioInformation2::infoURL, &AudioInformation2::put_infoURL},
    {"infoEncodedBy", &AudioInformation2::infoEncodedBy, &AudioInformation2::put_infoEncodedBy},
    {"infoComposer", &AudioInformation2::infoComposer, &AudioInformation2::put_infoComposer},
    {"infoGenreS", &AudioInformation2::infoGenreS, &AudioInformation2::put_infoGenreS},
    {"infoOriginalArtist", &AudioInformation2::infoOriginalArtist, &AudioInformation2::put_infoOriginalArtist},
};

// Genre 12 and tag version 1 are the defaults that aren't zero or empty. Genre can't signal
// "unset" with 0, since GenreToString gives Blues for 0.
TEST(NewObject, HoldsTheInitialValues) {
  AudioInformation2 o;
  EXPECT_EQ(o.infoGenre(), 12);
  EXPECT_EQ(o.mp3TagInfoVersion(), 1);
  EXPECT_EQ(o.mp3FastAnalysis(), 0);
  EXPECT_EQ(o.Type(), FileTypeNone);
  EXPECT_EQ(o.FormatString(), AutomationString(u""));
  EXPECT_EQ(o.cueCount(), 0);
  EXPECT_EQ(o.cueNum(), 0);
  EXPECT_EQ(o.infoYear(), 0);
  EXPECT_EQ(o.infoTrack(), 0);
  // The list is deduced from its elements, so these getters must share one signature; one with
  // another return type would not compile here and needs its own line, as infoYear has above.
  for (auto get : {&AudioInformation2::Frequency, &AudioInformation2::Bitrate, &AudioInformation2::Duration,
                   &AudioInformation2::Size, &AudioInformation2::Samples, &AudioInformation2::Channels,
                   &AudioInformation2::BitsPerSample, &AudioInformation2::FormatTag}) {
    EXPECT_EQ((o.*get)(), 0);
  }
  for (const TextProperty& p : kTextProperties) EXPECT_EQ((o.*p.get)(), AutomationString(u"")) << p.name;
}

// The object asks the factory while it is constructed, so the fake has to be in place first.
// Declared in this order, the object also goes before the fake does.
TEST(NewObject, WmaFormatEnabledTellsWhetherAnEditorCouldBeMade) {
  {
    test::ScopedWmaEditorFactory fake(/*succeeds=*/true);
    AudioInformation2 o;
    EXPECT_EQ(o.WmaFormatEnabled(), 1);
  }
  {
    test::ScopedWmaEditorFactory fake(/*succeeds=*/false);
    AudioInformation2 o;
    EXPECT_EQ(o.WmaFormatEnabled(), 0);
  }
}

// Switching off releases the editor, so none is live. Then -1 counts as true and makes one, and 1
// finds the setting already on and makes no second. Measuring from the count after construction
// leaves the two puts of true with exactly one new editor between them.
TEST(Settings, WmaFormatEnabledCreatesOneEditorAndReleasesIt) {
  test::ScopedWmaEditorFactory fake(/*succeeds=*/true);
  AudioInformation2 o;
  int madeAtConstruction = fake.created();
  o.put_WmaFormatEnabled(0);
  EXPECT_EQ(o.WmaFormatEnabled(), 0);
  EXPECT_EQ(fake.live(), 0);
  o.put_WmaFormatEnabled(-1);
  o.put_WmaFormatEnabled(1);
  EXPECT_EQ(o.WmaFormatEnabled(), 1);
  EXPECT_EQ(fake.created(), madeAtConstruction + 1);
  // Only the low 16 bits count: 0x10000 is false.
  o.put_WmaFormatEnabled(0x10000);
  EXPECT_EQ(o.WmaFormatEnabled(), 0);
}

// Everything below 1 reads back as 1 and everything above 2 as 2, so 0 and -32768 give 1 while 3
// and 32767 give 2. Each case takes a new object, so no result can be left over from the case
// before.
TEST(Settings, TagVersionIsClampedToOneOrTwo) {
  struct Case {
    std::int16_t put;
    std::int16_t read;
  };
  for (Case c : {Case{0, 1}, Case{-5, 1}, Case{3, 2}, Case{2, 2}, Case{1, 1}, Case{32767, 2}, Case{-32768, 1}}) {
    AudioInformation2 o;
    o.put_mp3TagInfoVersion(c.put);
    EXPECT_EQ(o.mp3TagInfoVersion(), c.read) << c.put;
  }
}

// The value is not folded into a truth value: 7 reads back as 7, not as 1 or -1. The closing 0
// shows that the setting can be cleared again.
TEST(Settings, FastAnalysisKeepsTheValueAsSet) {
  AudioInformation2 o;
  for (std::int16_t v : {std::int16_t{-1}, std::int16_t{1}, std::int16_t{7}, std::int16_t{0}}) {
    o.put_mp3FastAnalysis(v);
    EXPECT_EQ(o.mp3FastAnalysis(), v);
  }
}

TEST(TextProperties, NullStoresEmptyAndTextIsCutAtTheFirstZero) {
  AudioInformation2 o;
  for (const TextProperty& p : kTextProperties) {
    // Storing a text first makes the empty result after the null put proof of an overwrite, not of
    // the initial state.
    EXPECT_EQ((o.*p.put)(std::u16string(u"before")), S_OK);
    EXPECT_EQ((o.*p.get)(), AutomationString(u"before")) << p.name;
    EXPECT_EQ((o.*p.put)(std::nullopt), S_OK);
    EXPECT_EQ((o.*p.get)(), AutomationString(u"")) << p.name << ": null reads back empty, not null";
    (o.*p.put)(std::u16string(u"ab\0cd", 5));
    // The length 5 in the put above carries the zero character and "cd" into the setter. Without
    // it the literal would already end at "ab" and the cut would go untested.
    EXPECT_EQ((o.*p.get)(), AutomationString(u"ab")) << p.name;
  }
}

// A setter accepts numbers that have no genre name, such as 200 and -3, and gives them back
// unchanged. It is GenreToString that turns such numbers into Other, so code that uses the stored
// number must not take it as a valid index.
TEST(NumberProperties, AreStoredWithoutRangeChecks) {
  AudioInformation2 o;
  o.put_infoGenre(200);
  EXPECT_EQ(o.infoGenre(), 200);
  o.put_infoGenre(-3);
  EXPECT_EQ(o.infoGenre(), -3);
  o.put_infoTrack(-1);
  EXPECT_EQ(o.infoTrack(), -1);
  o.put_infoYear(-2000000000);
  EXPECT_EQ(o.infoYear(), -2000000000);
}

// Genre 5 leaves the text "Rock" alone although Rock is number 17. A host that wants the two to
// agree has to set both.
TEST(GenreAndGenreText, AreIndependent) {
  AudioInformation2 o;
  o.put_infoGenreS(std::u16string(u"Rock"));
  o.put_infoGenre(5);
  EXPECT_EQ(o.infoGenreS(), AutomationString(u"Rock"));
  EXPECT_EQ(o.infoGenre(), 5);
}

// 147 still has a name and 148 has none, which pins the end of the table; -1 and 255 also give
// Other instead of failing. The trailing space of "Acoustic " belongs to the stored name, so
// trimming the table would change what hosts read.
TEST(GenreToString, NamesTheGenreOrOther) {
  AudioInformation2 o;
  struct Case {
    std::int16_t genre;
    const char16_t* name;
  };
  for (Case c : {Case{17, u"Rock"}, Case{-1, u"Other"}, Case{148, u"Other"}, Case{255, u"Other"},
                 Case{147, u"SynthPop"}, Case{99, u"Acoustic "}, Case{0, u"Blues"}}) {
    AutomationString name;
    EXPECT_EQ(o.GenreToString(c.genre, name), S_OK);
    EXPECT_EQ(name, AutomationString(c.name)) << c.genre;
  }
}

// A read resets everything per file, the genre text too, and keeps the settings.
TEST(Reset, ReadingResetsTheGenreTextAndKeepsTheSettings) {
  test::TempDir dir;
  // Without an extension the file has no type and no reader runs, so every value that changes
  // below was changed by the reset itself. Only the size, 3 bytes, comes from the file.
  test::WriteBytes(dir.File("song"), {1, 2, 3});
  AudioInformation2 o;
  o.put_infoGenreS(std::u16string(u"Jazz"));
  o.put_infoGenre(8);
  o.put_infoTitle(std::u16string(u"t"));
  o.put_infoYear(1999);
  o.put_mp3TagInfoVersion(2);
  o.put_mp3FastAnalysis(-1);
  o.InsertCue(5, 0, std::u16string(u"x"));
  ASSERT_EQ(o.GetAudioInformation(test::HostName(dir.File("song"))), S_OK);
  EXPECT_EQ(o.infoGenreS(), AutomationString(u"")) << "no text crosses from one file into the next";
  EXPECT_EQ(o.infoGenre(), 12);
  EXPECT_EQ(o.infoTitle(), AutomationString(u""));
  EXPECT_EQ(o.infoYear(), 0);
  EXPECT_EQ(o.cueCount(), 0);
  EXPECT_EQ(o.mp3TagInfoVersion(), 2);
  EXPECT_EQ(o.mp3FastAnalysis(), -1);
  EXPECT_EQ(o.Size(), 3);
}

// The first reader sets a genre and its text, the second sets nothing. Anything but the defaults
// after the second call would therefore have come over from the first file.
TEST(Reset, ReaderThatSetsNoGenreTextLeavesNoneOfTheEarlierFile) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.wav"), {0});
  test::WriteBytes(dir.File("b.wav"), {0});
  FormatHandlers withGenre{.read = [](AudioState& s, const ByteSource&) {
    s.infoGenreS = std::u16string(u"Ska");
    s.infoGenre = 21;
  }};
  AudioInformation2 o;
  {
    test::ScopedHandlers fake(FileTypeWav, withGenre);
    o.GetAudioInformation(test::HostName(dir.File("a.wav")));
  }
  // Shows that the first reader really ran; otherwise the checks for defaults below would pass for
  // the wrong reason.
  EXPECT_EQ(o.infoGenre(), 21);
  // The earlier fake for WAV ended with its block, so this one, with no reader at all, stands
  // alone for the type.
  test::ScopedHandlers fake(FileTypeWav, FormatHandlers{});
  o.GetAudioInformation(test::HostName(dir.File("b.wav")));
  EXPECT_EQ(o.infoGenreS(), AutomationString(u""));
  EXPECT_EQ(o.infoGenre(), 12);
}

// Of 2000 bytes 1023 are kept, and index 1023 holds the closing zero. A later set replaces the
// long text instead of adding to it, and an append goes on from its end.
TEST(FormatString, HoldsAtMost1023BytesAndReadsAsText) {
  AudioState s;
  s.SetFormatString(std::string(2000, 'x'));
  EXPECT_EQ(s.FormatText().size(), 1023u);
  EXPECT_EQ(s.FormatString[1023], 0);
  s.SetFormatString("PCM ");
  s.AppendFormatString("44,100 kHz");
  EXPECT_EQ(s.FormatText(), "PCM 44,100 kHz");
  s.ResetState();
  // The reset clears the whole buffer, not just its first byte, so no remains of a longer text
  // stay behind the terminator.
  for (char c : s.FormatString) ASSERT_EQ(c, 0);
}

// Readers store bytes and the object converts them when the property is read. Byte 0xE9 becomes
// U+00E9 and 0x80 becomes the euro sign, as in Windows-1252; a plain widening of bytes would give
// U+0080 for the second.
TEST(FormatString, IsReadThroughTheCodePage) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.wav"), {0});
  FormatHandlers reader{.read = [](AudioState& s, const ByteSource&) { s.SetFormatString("caf\xE9 \x80"); }};
  test::ScopedHandlers fake(FileTypeWav, reader);
  AudioInformation2 o;
  o.GetAudioInformation(test::HostName(dir.File("a.wav")));
  EXPECT_EQ(o.FormatString(), AutomationString(u"caf\u00E9 \u20AC"));
}

}  // namespace
}  // namespace audioinfo
