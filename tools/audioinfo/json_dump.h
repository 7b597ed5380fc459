// audioinfo write --from-json: the objects `audioinfo --json` prints (one a
// line, or pretty-printed one after the other, or in one array), each the
// changes for the file its "file" names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "library/tag_edits.h"

namespace audioinfo::cli {

struct DumpCue {
  std::int32_t position = 0, length = 0;
  std::optional<std::string> label, note, text;
};

struct DumpRecord {
  std::string file;
  // The descriptive properties the object has (infoTitle, infoGenre, ...):
  // texts as they are, numbers as decimal text; null as nothing.
  std::map<std::string, std::optional<std::string>> properties;
  std::optional<std::vector<DumpCue>> cues;
  TagEdits tags;  // dumpTags and dumpPictures
};

// The records of the text, or why it is not such a dump (with the record's
// number). A picture's "file" is read here, relative to the current folder.
std::variant<std::vector<DumpRecord>, std::string> ParseDump(const std::string& text);

// The text of FILE, or of standard input for "-"; none when it can't be read (reported).
std::optional<std::string> ReadDumpText(const std::string& source);

}  // namespace audioinfo::cli
