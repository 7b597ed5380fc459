// Writes the state's INFO text, title and cue points into a WAV file, in
// place: everything after the first "data" chunk is replaced.
#pragma once

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "platform/riff_io.h"

namespace audioinfo {

// Replaces the tail after the first "data" chunk with LIST "INFO", "DISP",
// "cue " and LIST "adtl", and brings the RIFF size up to date. 1 when the new
// tail is in the file, 0 otherwise; on 0 the file is as it was.
int WriteWaveFile(AudioState& state, const Path& path);

// LIST "INFO" and then "DISP" (when there is a title): 1 on success, 0 on failure.
int WriteInfoList(RiffChunkWriter& out, const AudioState& state);

// One INFO sub-chunk with the text and a zero byte; nothing for an absent
// or empty text.
void WriteInfoText(RiffChunkWriter& out, FourCC id, const AutomationString& text);

}  // namespace audioinfo
