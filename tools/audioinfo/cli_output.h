// How the command-line tool shows what the object holds: as text for people,
// as JSON Lines for programs.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "audioinfo/audio_information.h"

namespace audioinfo::cli {

// The object's properties after a read, keyed by property name.
// The object walks its cues to show them, and is left on the cue it was on.
nlohmann::ordered_json PropertiesJson(const std::string& file, HRESULT hr, const std::string& error,
                                      AudioInformation2& object);
// The same as indented text.
std::string PropertiesText(const std::string& file, HRESULT hr, const std::string& error,
                           AudioInformation2& object);

// The findings of the object's last call: a JSON list, or text lines.
nlohmann::ordered_json FindingsJson(const AudioInformation2& object);
std::string FindingsText(const AudioInformation2& object);

// The message of a failed call: the thread's error description (taken), else the code.
std::string ErrorMessage(HRESULT hr);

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
