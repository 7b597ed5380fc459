// Saves the fields of an Ogg Opus file into its OpusTags header: the
// fields the host changed replaced, every other comment and the vendor
// kept, data after the comments that editors must keep kept. In place when
// the new header fits the old header pages (padded with zeros after the
// comments, which RFC 7845 lets decoders ignore), else by a new file.
#pragma once

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_codec_save.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// The save of the state into the stream whose headers were read (OpusHead and OpusTags).
OggCodecSavePlan PlanOggOpusSave(const OggStreamHeaders& headers, const AudioState& state, Diagnostics& diagnostics);

WriteOutcome WriteOggOpusFile(AudioState& state, const Path& path);

}  // namespace audioinfo
