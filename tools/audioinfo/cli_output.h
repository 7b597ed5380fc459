// How the command-line tool shows what the object holds: as text for people,
// as JSON Lines for programs.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "audioinfo/audio_information.h"
#include "library/read_record.h"

namespace audioinfo::cli {

// The object's properties after a read as indented text with units, leaving
// out what the file does not have (zeros, empty texts, genre 12, no cues); a
// non-empty error goes first. Then the tags by unified name, the native
// ones when asked, the pictures and the cues. (The JSON line is made from a FileRecord:
// read_record.h.)
std::string PropertiesText(const std::string& file, HRESULT hr, const std::string& error,
                           AudioInformation2& object, bool nativeTags = false);

// The findings of the object's last call as text lines.
std::string FindingsText(const AudioInformation2& object);

// One JSON Lines record: compact, with a blank after each ':' and ',' as
// most JSON writers lay a line out. Never throws on text that is not UTF-8.
std::string JsonLine(const nlohmann::ordered_json& value);

// A JSON string of UTF-8 text. A byte that is not UTF-8 is written as the
// escape of the lone surrogate U+DC80..U+DCFF that stands for it in file
// names, so a file's name reads back as the automation string that named it
// (os.fsencode(json.loads(...)["file"]) gives the bytes again).
std::string JsonString(std::string_view bytes);

std::string ToUtf8(const AutomationString& text);
// Null text becomes JSON null.
nlohmann::ordered_json JsonText(const AutomationString& text);

}  // namespace audioinfo::cli
