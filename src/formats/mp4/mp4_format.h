// MP4 audio files: the reader and writer the format's row calls.
#pragma once

#include "audioinfo/audio_state.h"
#include "platform/byte_source.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// Fills the state from the file's first sound track, its ilst items and
// its chapters; a file that is no MP4 audio leaves Type at FileTypeNone and
// the state reset, and says why in the diagnostics.
void ReadMp4File(AudioState& state, const ByteSource& source);

// Writes the fields that differ from the file's items; nothing when none do.
WriteOutcome WriteMp4File(AudioState& state, const Path& path);

}  // namespace audioinfo
