// Reading fixture files through the object, for the MPEG tests.
#pragma once

#include <string>

#include "audioinfo/audio_information.h"
#include "platform/text.h"
#include "support/test_files.h"

namespace audioinfo::test {

// Sets the analysis options, reads a file through the object and turns its texts into UTF-8 for
// comparison.
struct ReadOptions {
  bool fast = false;
  int tagVersion = 1;
};

// Both options are put before the read so that they apply to it.
inline void ReadInto(AudioInformation2& object, const std::string& path, ReadOptions options = {}) {
  object.put_mp3FastAnalysis(options.fast ? 1 : 0);
  object.put_mp3TagInfoVersion(static_cast<std::int16_t>(options.tagVersion));
  object.GetAudioInformation(HostName(path));
}

// A null text gives "<null>", so it never compares equal to an empty one.
inline std::string Narrow(const AutomationString& text) { return text ? Utf16ToUtf8(*text) : "<null>"; }

}  // namespace audioinfo::test
