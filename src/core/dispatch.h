// Dispatch by file type: the extension decides the type, and the type the
// reader, writer and probe that handle a file.
#pragma once

#include <cstdint>

#include "audioinfo/audio_state.h"
#include "audioinfo/hresult.h"
#include "audioinfo/types.h"
#include "core/format_handlers.h"

namespace audioinfo {

// The type of a name by its extension, compared without regard to ASCII case.
AudioFileType FileTypeOfName(const AutomationString& fileName);

// Sets state.Type from the name's extension.
void DetectFileType(AudioState& state, const AutomationString& fileName);

// The file's length, -1 when it can't be opened for reading.
std::int64_t MeasureFileSize(const Path& path);

// The reader, writer and probe of a type (all null for FileTypeNone).
const FormatHandlers& HandlersFor(std::int16_t type);

HRESULT GetAudioInformation(AudioState& state, const AutomationString& fileName);
HRESULT SetAudioInformation(AudioState& state, const AutomationString& fileName);

// Test seam: puts other handlers in the row of a type; null restores the format's own.
void SetFormatHandlersForTesting(std::int16_t type, const FormatHandlers* handlers);

}  // namespace audioinfo
