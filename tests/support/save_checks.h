// Checks the save rule asks of a saved file.
#pragma once

#include <initializer_list>
#include <string>

#include "audioinfo/audio_information.h"

namespace audioinfo::test {

// Each object's save of the file writes nothing: the state it was saved
// from (a second save), or the state a new read of it gives.
void ExpectSavesWriteNothing(const std::string& path, std::initializer_list<AudioInformation2*> objects);

}  // namespace audioinfo::test
