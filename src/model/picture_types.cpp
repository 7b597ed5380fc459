/*
 * Turns picture type numbers into names and text back into numbers, both by one table.
 * PictureTypeOf first tries the text as a number and compares it with the names, through SameName,
 * only when that fails.
 */
#include "model/picture_types.h"

#include <charconv>

#include "audioinfo/tags.h"

namespace audioinfo {
namespace {

// A name's place in the table is its type number. Names must be in lower case with blanks, since
// SameName folds only the caller's text and not the name.
constexpr std::string_view kNames[kPictureTypeCount] = {
    "other",       "file icon",         "other file icon",    "front cover",       "back cover",
    "leaflet",     "media",             "lead artist",        "artist",            "conductor",
    "band",        "composer",          "lyricist",           "recording location", "during recording",
    "during performance", "screen capture", "bright fish",    "illustration",      "band logo",
    "publisher logo",
};

char Folded(char c) {
  if (c == '-' || c == '_') return ' ';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Folded(text[i]) != name[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view PictureTypeName(std::int32_t type) {
  return type >= 0 && type < kPictureTypeCount ? kNames[type] : kNames[0];
}

std::optional<std::int32_t> PictureTypeOf(std::string_view text) {
  std::int32_t number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must use up the whole text: "3" gives 3, "21" gives nothing at once, and "3d" goes
  // on to the names and matches none.
  if (error == std::errc() && end == text.data() + text.size()) {
    if (number >= 0 && number < kPictureTypeCount) return number;
    return std::nullopt;
  }
  for (std::int32_t type = 0; type < kPictureTypeCount; ++type) {
    if (SameName(text, kNames[type])) return type;
  }
  return std::nullopt;
}

}  // namespace audioinfo
