// Musepack files as the object sees them: reading the properties and the
// tag text, writing the tag, and the content probe.
#pragma once

#include <string>

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "formats/mpc/mpc_stream.h"

namespace audioinfo {

// Fills the state from an accepted file; a refused one leaves Type at
// FileTypeNone and the state reset.
void ReadMpcFile(AudioState& state, const Path& path);

// Writes the object's tag fields into an accepted file; a refused file is
// not touched.
void WriteMpcFile(AudioState& state, const Path& path);

// 1 when the file is a Musepack stream the component takes, else 0.
int ProbeMpcFile(const Path& path);

// The one-line description, e.g.
// "MPEG Plus SV-7 standard 44,100 kHz; 44100; 153 Kbps; VBR".
std::string MpcFormatString(const MpcStreamInfo& info);

}  // namespace audioinfo
