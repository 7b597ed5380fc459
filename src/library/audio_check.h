// Whether a file that was read is audio of the type its name selects: its
// reader found a stream (a frequency) and noted nothing that the type's probe
// would refuse (the finding "probe-refuses"). A file that is not gets a
// reason, from the diagnostics of the read, as tools that read audio report
// files they can't read.
#pragma once

#include <optional>
#include <string>

#include "audioinfo/audio_information.h"

namespace audioinfo::cli {

// Nothing when the file is audio of its type (or is WMA and WMA reading is
// off); otherwise why not: "not MPEG audio: no MPEG frame found: ...". The
// object has just read the file with diagnostics on.
std::optional<std::string> NotAudioReason(const AudioInformation2& object, const std::string& file);

}  // namespace audioinfo::cli
