// WMA files through the held WMA tag editor.
#pragma once

#include <cstdint>

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "platform/byte_source.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// Fills the state from the editor after opening the file's bytes; nothing without an editor.
void ReadWmaFile(AudioState& state, const ByteSource& source);
// Puts the state's texts and cues into the editor and saves the file;
// refused without an editor. A year or track whose number did not change
// keeps its text. The outcome is our editor's; another editor's counts as done.
WriteOutcome WriteWmaFile(AudioState& state, const Path& path);

// The check of IsWMAFile, stricter than the probe of IsAudioFile: the editor
// opens the file and reports no error.
bool CheckWmaFile(AudioState& state, const ByteSource& source);

// A marker's cue position: frequency × seconds, kept within 0..2^32-1.
std::uint32_t MarkerPosition(std::int32_t frequency, std::int32_t seconds);
// A cue's marker time: position / frequency in whole seconds; 0 without a frequency.
std::int32_t MarkerSeconds(std::uint32_t position, std::int32_t frequency);

}  // namespace audioinfo
