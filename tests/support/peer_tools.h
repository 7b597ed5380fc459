// What the interoperability tests share when they ask peer tools: the
// Python that has mutagen, and "key=value" output as a map.
#pragma once

#include <map>
#include <string>

namespace audioinfo::test {

// A Python that has mutagen; empty when there is none.
std::string MutagenPython();

// "key=value" lines (ffprobe's default output, a script's prints) as a map.
std::map<std::string, std::string> KeyValues(const std::string& text);

}  // namespace audioinfo::test
