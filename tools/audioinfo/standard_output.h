// The tool's standard output: every command writes through WriteOutput, so
// the first failed write's reason is kept, and main ends every run with
// FinishOutput, so output that could not be written fails the run.
#pragma once

#include <string_view>

namespace audioinfo::cli {

// Writes the text to standard output; false (the reason kept) when it failed.
bool WriteOutput(std::string_view text);

// Flushes standard output. When any write to it failed, says why on standard
// error ("audioinfo: writing the output: No space left on device") and
// returns a failing status: the command's own when it failed already.
int FinishOutput(int status);

}  // namespace audioinfo::cli
