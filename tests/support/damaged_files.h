// The check every reader's damaged files get: the file reads as no audio of
// its type, with a finding that says why, and a save of it is refused and
// leaves its bytes.
#pragma once

#include <string>

#include "support/test_files.h"

namespace audioinfo::test {

// Writes the bytes under the name (its extension picks the reader) in a
// fresh folder and checks them as above.
void ExpectNotAudioAndNotWritten(const std::string& name, const Bytes& bytes);

}  // namespace audioinfo::test
