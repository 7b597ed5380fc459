// What a file format plugs into the object: a reader, a writer and a content
// probe. Each format folder defines its row; a null function is one the
// format does not have.
#pragma once

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"

namespace audioinfo {

struct FormatHandlers {
  // Fills the freshly reset state from the file; reports only through the state.
  void (*read)(AudioState& state, const Path& path) = nullptr;
  // Puts the state into the file; reports nothing.
  void (*write)(AudioState& state, const Path& path) = nullptr;
  // The content probe as the search of IsAudioFile sees it: above 0 yes, 0 no,
  // below 0 no and the end of the search.
  int (*probe)(AudioState& state, const Path& path) = nullptr;
};

// One row per format, defined in the format's folder.
const FormatHandlers& WaveFormatHandlers();
const FormatHandlers& MpegFormatHandlers();
const FormatHandlers& OggVorbisFormatHandlers();
const FormatHandlers& MpcFormatHandlers();
const FormatHandlers& AviFormatHandlers();
const FormatHandlers& WmaFormatHandlers();

// The WMA check of IsWMAFile, stricter than the one of IsAudioFile.
bool CheckWmaFile(AudioState& state, const Path& path);

}  // namespace audioinfo
