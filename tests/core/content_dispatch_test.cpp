// The content decides where the extension can't: a name of no format, or a
// file its extension's reader refuses, is read by the format its bytes are,
// with a finding that says so; a file its extension's reader takes stays
// that reader's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audioinfo/audio_information.h"
#include "audioinfo/audio_state.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// Matches the code and the complete message, so rewording a message in the library fails the tests
// that use it. The tests turn diagnostics on before the read whose findings they inspect.
bool HasFinding(const AudioInformation2& o, const std::string& message) {
  for (const Finding& f : o.Findings()) {
    if (f.code == "content-type" && f.message == message) return true;
  }
  return false;
}

// Looks at the code alone: the tests that expect no such finding must fail whatever its wording.
bool HasContentFinding(const AudioInformation2& o) {
  for (const Finding& f : o.Findings()) {
    if (f.code == "content-type") return true;
  }
  return false;
}

std::string Sample(const std::string& name) { return std::string(AUDIOINFO_SOURCE_DIR) + "/samples/" + name; }

TEST(ContentDispatch, AFileItsExtensionsReaderRefusesIsReadByItsContent) {
  // The finding names the extension's format where the extension is known, quotes the extension
  // where it is not (\".bin\") and says \"nothing\" where the name has none. The type expected is
  // that of the content.
  struct Case {
    std::string sample, name, finding;
    std::int16_t type;
  };
  const Case cases[] = {
      {"basic-tone.wav", "wave.mp3", "the extension says MPEG, the content is WAV", FileTypeWav},
      {"basic-tone.wav", "wave.avi", "the extension says AVI, the content is WAV", FileTypeWav},
      {"mpeg1-layer3-cbr128.mp3", "song.ogg", "the extension says Ogg Vorbis, the content is MPEG", FileTypeMpeg},
      {"vorbis-mono.ogg", "song.mpc", "the extension says Musepack, the content is Ogg Vorbis", FileTypeOggVorbis},
      {"basic-tone.wav", "wave.bin", "the extension says \".bin\", the content is WAV", FileTypeWav},
      {"basic-tone.wav", "wave", "the extension says nothing, the content is WAV", FileTypeWav},
  };
  test::TempDir dir;
  // The cases share one directory, so each needs a file name of its own: copy_file without options
  // fails on a target that exists.
  for (const Case& c : cases) {
    std::filesystem::copy_file(Sample(c.sample), dir.File(c.name));
    AudioInformation2 o;
    o.put_DiagnosticsEnabled(true);
    // Reads the same bytes under their proper extension. The expected frequency, duration and size
    // come from this read, so the cases hold no numbers that depend on the samples.
    AudioInformation2 original;
    ASSERT_EQ(original.GetAudioInformation(test::HostName(Sample(c.sample))), S_OK);
    EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File(c.name))), S_OK) << c.name;
    EXPECT_EQ(o.Type(), c.type) << c.name;
    EXPECT_EQ(o.Frequency(), original.Frequency()) << c.name;
    EXPECT_EQ(o.Duration(), original.Duration()) << c.name;
    EXPECT_EQ(o.Size(), original.Size()) << c.name;
    EXPECT_TRUE(HasFinding(o, c.finding)) << c.name;
  }
}

TEST(ContentDispatch, AFileItsExtensionsReaderTakesStaysThatReaders) {
  AudioInformation2 o;
  o.put_DiagnosticsEnabled(true);
  // One object reads all the files in turn, so a content finding from any of these reads fails the
  // test at that file.
  for (const char* name : {"basic-tone.wav", "mpeg1-layer3-cbr128.mp3", "vorbis-mono.ogg", "sv7-silence.mpc",
                           "pcm-audio.avi"}) {
    ASSERT_EQ(o.GetAudioInformation(test::HostName(Sample(name))), S_OK);
    // S_OK alone doesn't show that a reader took the file, since a refused file gives S_OK as
    // well; a frequency above zero does.
    EXPECT_GT(o.Frequency(), 0) << name;
    EXPECT_FALSE(HasContentFinding(o)) << name;
  }
}

TEST(ContentDispatch, ContentNoFormatTakesLeavesTheExtensionsRefusal) {
  test::TempDir dir;
  for (const char* name : {"noise.wav", "noise.mp3", "noise.bin"}) {
    // One byte repeated 3000 times gives no reader or probe anything to recognise, under known
    // extensions and an unknown one alike.
    test::WriteBytes(dir.File(name), test::Bytes(3000, 0x5A));
    AudioInformation2 o;
    o.put_DiagnosticsEnabled(true);
    // A refusal is not an error of the call. The object answers S_OK and keeps the frequency at 0,
    // which is what a caller has to look at.
    EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File(name))), S_OK);
    EXPECT_EQ(o.Frequency(), 0) << name;
    EXPECT_FALSE(HasContentFinding(o)) << name;
  }
}

TEST(ContentDispatch, OgaAndWaveAreExtensionsOfTheirFormats) {
  test::TempDir dir;
  std::filesystem::copy_file(Sample("vorbis-mono.ogg"), dir.File("a.oga"));
  // The capitals also check that extensions are matched without regard to case.
  std::filesystem::copy_file(Sample("basic-tone.wav"), dir.File("a.WAVE"));
  AudioInformation2 o;
  o.put_DiagnosticsEnabled(true);
  ASSERT_EQ(o.GetAudioInformation(test::HostName(dir.File("a.oga"))), S_OK);
  EXPECT_EQ(o.Type(), FileTypeOggVorbis);
  EXPECT_FALSE(HasContentFinding(o));
  ASSERT_EQ(o.GetAudioInformation(test::HostName(dir.File("a.WAVE"))), S_OK);
  EXPECT_EQ(o.Type(), FileTypeWav);
  EXPECT_FALSE(HasContentFinding(o));
}

TEST(ContentDispatch, ASaveGoesToTheWriterOfTheFormatTheReadFound) {
  test::TempDir dir;
  std::filesystem::copy_file(Sample("basic-tone.wav"), dir.File("wave.mp3"));
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(test::HostName(dir.File("wave.mp3"))), S_OK);
  // The saves below depend on this: the object has to know the content is WAV, though the name
  // says MPEG.
  ASSERT_EQ(o.Type(), FileTypeWav);
  o.put_infoTitle(std::u16string(u"misnamed"));
  EXPECT_EQ(o.SaveAudioInformation(test::HostName(dir.File("wave.mp3"))), S_OK);
  EXPECT_EQ(o.Type(), FileTypeMpeg) << "after a save Type is the name's, as it always was";
  // A second save of the object goes to the content's writer all the same.
  o.put_infoTitle(std::u16string(u"misnamed twice"));
  EXPECT_EQ(o.SaveAudioInformation(test::HostName(dir.File("wave.mp3"))), S_OK);
  // A fresh object takes the title from the file, where the saving object could answer from its
  // own state. It finds WAV again because the file's bytes still decide.
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(test::HostName(dir.File("wave.mp3"))), S_OK);
  EXPECT_EQ(again.Type(), FileTypeWav);
  EXPECT_EQ(again.infoTitle(), AutomationString(u"misnamed twice"));
  // The file stays a RIFF file: no MPEG tag was put around it.
  const test::Bytes bytes = test::ReadBytes(dir.File("wave.mp3"));
  // Has to stop the test on a shorter file, since begin() + 4 would then point past the end.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
}

}  // namespace
}  // namespace audioinfo
