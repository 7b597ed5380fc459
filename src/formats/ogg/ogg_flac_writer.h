// Saves the fields of an Ogg FLAC file into its Vorbis comment packet: the
// fields the host changed replaced, every other comment, the vendor and
// every other metadata packet kept. In place when the new comment block has
// the old one's length, else by a new file with new header pages.
#pragma once

#include "audioinfo/audio_state.h"
#include "platform/write_outcome.h"

namespace audioinfo {

WriteOutcome WriteOggFlacFile(AudioState& state, const Path& path);

}  // namespace audioinfo
