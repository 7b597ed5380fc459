// The content probes behind the Is...File methods.
#pragma once

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "model/format_row.h"
#include "platform/byte_source.h"

namespace audioinfo {

// The raw answer of a type's probe; 0 for a type without one.
int RunProbe(AudioState& state, std::int16_t type, const ByteSource& source);
// The same on the named file; 0 when it can't be opened.
int RunProbe(AudioState& state, std::int16_t type, const Path& path);

// The answer of a row's check (IsWAVFile, ...) on the file's bytes.
bool AnswerFormatCheck(AudioState& state, const FormatRow& row, const FormatCheck& check, const ByteSource& source);

// The format the content is, by the probes in their order, the row to skip
// aside: the first whose probe says yes; null when none does (or a probe's
// firm no ends the search).
const FormatRow* FormatRowOfContent(AudioState& state, const ByteSource& source, const FormatRow* skip);

// The search of IsAudioFile, starting from state.Type: the final probe result.
int SearchAudioFormats(AudioState& state, const ByteSource& source);

}  // namespace audioinfo
