// Musepack files as the object sees them: reading the properties and the
// tag text, writing the tags, and the content probe.
#pragma once

#include <string>

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "formats/mpc/mpc_stream.h"
#include "platform/byte_source.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// Fills the state from an accepted stream: the text from its APEv2 tag when
// it has one, else from its ID3v1 tag. A refused one leaves Type at
// FileTypeNone and the state reset.
void ReadMpcFile(AudioState& state, const ByteSource& source);
void ReadMpcFile(AudioState& state, const Path& path);

// Writes the object's fields into an accepted file; a refused file is not
// touched, and the outcome says why.
WriteOutcome WriteMpcFile(AudioState& state, const Path& path);

// 1 when the bytes are a Musepack stream the component takes, else 0.
int ProbeMpcFile(const ByteSource& source);
int ProbeMpcFile(const Path& path);

// The one-line description, e.g.
// "MPEG Plus SV-7 standard 44,100 kHz; 44100; 153 Kbps; VBR".
std::string MpcFormatString(const MpcStreamInfo& info);

}  // namespace audioinfo
