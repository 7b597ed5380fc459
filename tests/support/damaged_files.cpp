/*
 * Takes one damaged file through write, read, edit and save, then compares the bytes on disk.
 */
#include "support/damaged_files.h"

#include <gtest/gtest.h>

#include "audioinfo/audio_information.h"

namespace audioinfo::test {

void ExpectNotAudioAndNotWritten(const std::string& name, const Bytes& bytes) {
  TempDir dir;
  const std::string path = dir.File(name);
  WriteBytes(path, bytes);
  AudioInformation2 object;
  object.put_DiagnosticsEnabled(true);
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK) << name;
  EXPECT_EQ(object.Type(), FileTypeNone) << name << " of " << bytes.size() << " bytes";
  EXPECT_FALSE(object.Findings().empty()) << name;
  // With a title set the save has an edit to write, so its refusal doesn't come from having
  // nothing to do.
  object.put_infoTitle(u"X");
  EXPECT_NE(object.SaveAudioInformation(HostName(path)), S_OK) << name;
  EXPECT_EQ(ReadBytes(path), bytes) << name;
}

}  // namespace audioinfo::test
