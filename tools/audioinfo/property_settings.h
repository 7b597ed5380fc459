// --set NAME=VALUE of audioinfo write, checked before any file is touched.
// NAME is a descriptive property of the interface (infoTitle, infoYear, ...);
// a number must be a decimal integer within the range of its property's type;
// infoGenre also takes a genre's name (Rock), which sets the genre number and
// infoGenreS, the genre's text.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "audioinfo/audio_information.h"
#include "server/interface_table.h"
#include "server/variant.h"

namespace audioinfo::cli {

struct PropertySetting {
  const server::Member* putter = nullptr;
  server::Variant value;
};

// The settings one --set makes (two for a genre by name), or why it is wrong:
// a sentence for the user, such as "unknown property infoYeer; the properties
// are infoAlbum, ...".
std::variant<std::vector<PropertySetting>, std::string> ParsePropertySetting(const std::string& assignment);

void ApplyPropertySetting(AudioInformation2& object, const PropertySetting& setting);

// A decimal integer: an optional sign and digits, nothing else.
bool ParseDecimal(const std::string& text, long long& number);

}  // namespace audioinfo::cli
