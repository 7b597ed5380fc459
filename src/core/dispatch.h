// Dispatch by file type: the extension decides the type, and the type's row
// the reader, writer and probe that handle a file.
#pragma once

#include <cstdint>

#include "audioinfo/audio_state.h"
#include "audioinfo/hresult.h"
#include "audioinfo/types.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// The type of a name by its extension, compared without regard to ASCII case.
AudioFileType FileTypeOfName(const AutomationString& fileName);

// Sets state.Type from the name's extension.
void DetectFileType(AudioState& state, const AutomationString& fileName);

// The file's length, -1 when it can't be opened for reading.
std::int64_t MeasureFileSize(const Path& path);

HRESULT GetAudioInformation(AudioState& state, const AutomationString& fileName);

// Sets Type from the name and writes the state with the type's writer; what
// the writer told of the save is returned (success for a type without a
// writer or without a row, as the interface's SetAudioInformation has it).
WriteOutcome WriteAudioInformation(AudioState& state, const AutomationString& fileName);
HRESULT SetAudioInformation(AudioState& state, const AutomationString& fileName);

}  // namespace audioinfo
