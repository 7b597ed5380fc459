/*
 * Reads the file once, then saves it through each object in turn, comparing bytes after each and
 * stopping when a save fails.
 */
#include "support/save_checks.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace audioinfo::test {

void ExpectSavesWriteNothing(const std::string& path, std::initializer_list<AudioInformation2*> objects) {
  const Bytes saved = ReadBytes(path);
  for (AudioInformation2* object : objects) {
    ASSERT_EQ(object->SaveAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(ReadBytes(path), saved);
  }
}

}  // namespace audioinfo::test
