// vorbis-tools as the Ogg interop tests use them: decoding with oggdec and
// checking a file with ogginfo.
#pragma once

#include <string>

#include "support/test_files.h"

namespace audioinfo::test {

std::string ShellQuote(const std::string& s);

// The file's audio decoded by oggdec to raw 16-bit PCM.
Bytes DecodeWithOggdec(const std::string& path, const TempDir& dir);

// ogginfo reports neither a warning nor an error, and the given number of
// logical streams.
void ExpectOgginfoClean(const std::string& path, int streams);

}  // namespace audioinfo::test
