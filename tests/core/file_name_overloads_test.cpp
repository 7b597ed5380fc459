// The object's C++ entry points beyond automation strings: UTF-8 names and
// std::filesystem::path, and a layout that new state never changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "audioinfo/audio_information.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

using test::TempDir;

// A copy of the bundled WAV sample under a name with a letter beyond ASCII.
std::string CopyOfSample(const TempDir& dir, const std::string& name) {
  // The copy lies in the caller's TempDir, so a test that saves never changes the bundled sample,
  // and the path is of use only while that directory exists.
  const std::string path = dir.File(name);
  test::WriteBytes(path, test::ReadBytes(test::SamplesDir() + "/basic-tone.wav"));
  return path;
}

TEST(FileNameOverloads, ReadUtf8NamesAsTheFileSystemSpellsThem) {
  TempDir dir;
  // The two escapes are the UTF-8 bytes of one letter. A hex escape takes in every hex digit that
  // follows, so a name with a letter from a to f right after it would need the literal split.
  const std::string path = CopyOfSample(dir, "Bj\xC3\xB6rk.wav");
  AudioInformation2 byUtf16;
  ASSERT_EQ(byUtf16.GetAudioInformation(test::HostName(path)), S_OK);
  // Without this, two failed reads would agree on a frequency of 0 below.
  ASSERT_GT(byUtf16.Frequency(), 0);

  AudioInformation2 o;
  EXPECT_EQ(o.GetAudioInformation(std::string_view(path)), S_OK);
  EXPECT_EQ(o.Frequency(), byUtf16.Frequency());
  EXPECT_EQ(o.GetAudioInformation(path), S_OK) << "a std::string takes the UTF-8 overload";
  EXPECT_EQ(o.GetAudioInformation(path.c_str()), S_OK) << "so does a const char*";
  EXPECT_EQ(o.GetAudioInformation(std::filesystem::path(path)), S_OK);
  EXPECT_EQ(o.Duration(), byUtf16.Duration());
  EXPECT_EQ(o.Type(), FileTypeWav);
}

TEST(FileNameOverloads, ProbeAndSaveByUtf8AndPath) {
  TempDir dir;
  const std::filesystem::path path = CopyOfSample(dir, "caf\xC3\xA9.wav");
  AudioInformation2 o;
  VariantBool yes = kFalse;
  EXPECT_EQ(o.IsWAVFile(path, yes), S_OK);
  EXPECT_EQ(yes, kTrue);
  // Reset, so that the answer of the first probe can't pass for that of the second.
  yes = kFalse;
  EXPECT_EQ(o.IsAudioFile(PathToUtf8(path), yes), S_OK);
  EXPECT_EQ(yes, kTrue);

  ASSERT_EQ(o.GetAudioInformation(path), S_OK);
  ASSERT_EQ(o.put_infoTitle(u"Titel"), S_OK);
  EXPECT_EQ(o.SaveAudioInformation(path), S_OK);
  AudioInformation2 again;
  // Saved by path and read by UTF-8 name: both spellings have to reach the same file.
  ASSERT_EQ(again.GetAudioInformation(PathToUtf8(path)), S_OK);
  EXPECT_EQ(again.infoTitle(), u"Titel");
}

TEST(FileNameOverloads, AMissingFileFailsAsByAutomationString) {
  TempDir dir;
  AudioInformation2 o;
  EXPECT_EQ(o.GetAudioInformation(std::filesystem::path(dir.File("none.wav"))),
            ComponentErrorHResult(ErrFileAccess));
}

// The object may hold one pointer and nothing else. A data member or virtual function added to the
// class would change its size and break programs built against the earlier layout; new state
// belongs behind the pointer.
TEST(ObjectLayout, IsOnePointerWhateverStateTheLibraryHolds) {
  EXPECT_EQ(sizeof(AudioInformation2), sizeof(std::unique_ptr<int>));
}

}  // namespace
}  // namespace audioinfo
