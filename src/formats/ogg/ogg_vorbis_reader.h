// Properties and comments of an Ogg Vorbis file: plain files read quickly
// (vorbis_quick_read.h), every other through vorbisfile.
#pragma once

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "platform/byte_source.h"

namespace audioinfo {

// Fills the state from the stream's first link (rate, channels, nominal bit
// rate, comments) and the length of all links. A stream that vorbisfile
// rejects leaves Type at FileTypeNone and the state reset, and says why in
// the diagnostics.
void ReadOggVorbisFile(AudioState& state, const ByteSource& source);
// The same through vorbisfile alone: the reference for the quick read of
// plain files that ReadOggVorbisFile tries first.
void ReadOggVorbisFileWithVorbisfile(AudioState& state, const ByteSource& source);
// The same for a named file (opened here).
void ReadOggVorbisFile(AudioState& state, const Path& path);

// 1 when vorbisfile accepts the bytes as Ogg Vorbis, else 0.
int ProbeOggVorbisFile(const ByteSource& source);
int ProbeOggVorbisFile(const Path& path);

}  // namespace audioinfo
