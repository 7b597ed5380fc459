// Saves the fields of a FLAC file into its Vorbis comment block: in place
// when padding absorbs the new block (journaled), else into a new file with
// fresh padding that takes the old one's place. Every other block, the
// bytes before "fLaC" and the audio frames stay as they were.
#pragma once

#include "audioinfo/audio_state.h"
#include "platform/write_outcome.h"

namespace audioinfo {

WriteOutcome WriteFlacFile(AudioState& state, const Path& path);

}  // namespace audioinfo
