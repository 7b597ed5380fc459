// The tags at the end of a Musepack file as a save writes them: the APEv2
// tag, when the file has one (a version 8 stream always gets one), with the
// fields the host changed replaced and every other item kept, followed by
// the ID3v1 tag built from the object's fields (for a version 8 stream only
// when it has one already); both from where the old tags began.
#pragma once

#include <optional>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "formats/mpc/mpc_stream.h"
#include "formats/tags/id3v1.h"
#include "platform/file.h"
#include "platform/file_patch.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// The ID3v1 fields from the object's text, year, track and genre.
void FillMpcTagFields(const AudioState& state, MpcTagFields& tag);

// The 128 bytes of the ID3v1 tag: the comment keeps 30 bytes unless a track
// number is written in its last two.
Id3v1Block BuildMpcTag(const MpcTagFields& tag);

// The patch that puts the state's tags into a file read into info; none
// when the file's tags can't be saved (a damaged APEv2 tag, a stream shorter
// than its header), with the reason. A field that an ID3v1 tag written
// without an APEv2 tag can't hold whole is noted as "id3v1-field-lost".
std::optional<PatchPlan> PlanMpcTagSave(const MpcStreamInfo& info, const AudioState& state, Diagnostics& diagnostics,
                                       std::string& whyNot);

// Writes the state's tags into the open file that info was read from; the
// findings go to the state's diagnostics.
WriteOutcome WriteMpcTag(File& file, const MpcStreamInfo& info, AudioState& state);

}  // namespace audioinfo
