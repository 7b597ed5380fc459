// Saves the fields of an Ogg FLAC file into its Vorbis comment packet: the
// fields the host changed replaced, every other comment, the vendor and
// every other metadata packet kept. In place when the new comment block has
// the old one's length, else by a new file with new header pages.
#pragma once

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_codec_save.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// The save of the state into the stream whose headers were read (the FLAC
// mapping header and the metadata packets).
OggCodecSavePlan PlanOggFlacSave(const OggStreamHeaders& headers, const AudioState& state, Diagnostics& diagnostics);

WriteOutcome WriteOggFlacFile(AudioState& state, const Path& path);

}  // namespace audioinfo
