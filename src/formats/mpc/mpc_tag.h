// The ID3v1 tag at the end of a Musepack file: built from the object's
// fields and put in place of the old one, or appended.
#pragma once

#include "audioinfo/audio_state.h"
#include "formats/mpc/mpc_stream.h"
#include "formats/tags/id3v1.h"
#include "platform/file.h"

namespace audioinfo {

// The tag fields from the object's text, year, track and genre.
void FillMpcTagFields(const AudioState& state, MpcTagFields& tag);

// The 128 bytes of the tag: the comment keeps 30 bytes unless a track number
// is written in its last two.
Id3v1Block BuildMpcTag(const MpcTagFields& tag);

// Writes the tag over the file's old one, or after its end when it has none.
// 0 when written, -1 when not; a failed write leaves the audio as it was.
// A file shorter than the header words gets no tag.
int WriteMpcTag(File& file, const MpcStreamInfo& info);
int WriteMpcTag(const Path& path, const MpcStreamInfo& info);

}  // namespace audioinfo
