// Properties and comments of an Ogg Vorbis file, through vorbisfile.
#pragma once

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"

namespace audioinfo {

// Fills the state from the file's first link (rate, channels, nominal bit
// rate, comments) and the length of all links. A file that vorbisfile
// rejects leaves Type at FileTypeNone and the state reset.
void ReadOggVorbisFile(AudioState& state, const Path& path);

// 1 when the file opens and vorbisfile accepts it as Ogg Vorbis, else 0.
int ProbeOggVorbisFile(const Path& path);

}  // namespace audioinfo
