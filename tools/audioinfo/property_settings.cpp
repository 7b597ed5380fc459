/*
 * Checks NAME=VALUE texts and turns them into putter calls that can be made later.
 * ParsePropertySetting looks the name up in the interface table, converts the text to the type of
 * the putter's parameter and returns either the settings or a sentence for the user, without
 * needing an object. ApplyPropertySetting then makes one call per setting through the dispatcher.
 */
#include "property_settings.h"

#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "command_line.h"
#include "model/genre_table.h"
#include "platform/text.h"
#include "server/dispatcher.h"

namespace audioinfo::cli {
namespace {

using server::Member;
using server::MemberKind;
using server::ValueType;
using server::Variant;

// The descriptive properties: the interface's putters of the info fields.
bool IsSettable(const Member& m) { return m.kind == MemberKind::Put && m.dispid >= 41 && m.dispid <= 53; }

// The name must match exactly, case included. The returned pointer refers to the table's own
// entry, which PropertySetting keeps without copying.
const Member* SettableProperty(const std::string& name) {
  for (const Member& m : server::InterfaceMembers()) {
    if (IsSettable(m) && m.name == name) return &m;
  }
  return nullptr;
}

std::string SettableNames() {
  std::string names;
  for (const Member& m : server::InterfaceMembers()) {
    if (IsSettable(m)) names += (names.empty() ? "" : ", ") + std::string(m.name);
  }
  return names;
}

struct Range {
  long long low, high;
};

// Types other than I2 get the 32-bit range, so no range is wider than what the Variant::I4 in
// ParsePropertySetting can carry.
Range RangeOf(ValueType type) {
  if (type == ValueType::I2) return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
  return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
}

bool SameAsciiName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, by adding 32 ('R' 82 becomes 'r' 114); other bytes must be equal,
    // and the locale plays no part.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A genre's name as people write it: the table has "Acoustic " with a blank.
std::string_view TrimmedGenreName(int genre) {
  std::string_view name = GenreName(genre);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// The number of a genre's name, compared without regard to ASCII case; -1 when none.
int GenreNumber(const std::string& name) {
  for (int genre = 0; genre < kGenreCount; ++genre) {
    if (SameAsciiName(TrimmedGenreName(genre), name)) return genre;
  }
  return -1;
}

}  // namespace

bool ParseDecimal(const std::string& text, long long& number) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // std::from_chars accepts a minus but no plus, so a leading plus is stepped over first.
  if (begin != end && *begin == '+') ++begin;
  auto [stop, error] = std::from_chars(begin, end, number);
  // Too many digits for 64 bits: out of every property's range.
  if (error == std::errc::result_out_of_range) {
    // from_chars leaves number untouched on overflow, so it is set to the 64-bit limit on the side
    // of the sign. The caller's range check then refuses it as out of range instead of as no
    // number. Trailing characters still make the text invalid.
    number = begin != end && *begin == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return stop == end;
  }
  return error == std::errc() && stop == end && begin != end;
}

std::variant<std::vector<PropertySetting>, std::string> ParsePropertySetting(const std::string& assignment) {
  // The first '=' splits the text, so a value may hold more of them: infoTitle=a=b sets "a=b". An
  // empty value is allowed for text properties.
  const auto equals = assignment.find('=');
  if (equals == std::string::npos) return std::string("expected NAME=VALUE");
  const std::string name = assignment.substr(0, equals);
  const std::string text = assignment.substr(equals + 1);
  const Member* putter = SettableProperty(name);
  if (!putter) return fmt::format("unknown property {}; the properties are {}", name, SettableNames());

  const ValueType type = putter->parameters[0].type;
  if (type == ValueType::Bstr) return std::vector<PropertySetting>{{putter, Variant::Bstr(HostString(text))}};

  long long number = 0;
  if (!ParseDecimal(text, number)) {
    // Only text that is not a decimal number is looked up as a genre name. The match yields two
    // settings so that the genre's number and its text agree.
    if (name == "infoGenre") {
      const int genre = GenreNumber(text);
      if (genre < 0) return fmt::format("unknown genre {}; audioinfo genres lists them", text);
      return std::vector<PropertySetting>{
          {putter, Variant::I2(static_cast<std::int16_t>(genre))},
          {SettableProperty("infoGenreS"), Variant::Bstr(FromAnsi(TrimmedGenreName(genre)))},
      };
    }
    return fmt::format("{} is not a whole number", text);
  }
  const Range range = RangeOf(type);
  // This check must come before the cast to std::int32_t below, which would otherwise cut off high
  // bits. For an I2 property, 40000 is refused because the limit is 32767.
  if (number < range.low || number > range.high) {
    return fmt::format("{} is out of the range of {} ({} to {})", text, name, range.low, range.high);
  }
  Variant value;
  if (Failed(server::CoerceVariant(Variant::I4(static_cast<std::int32_t>(number)), type, value))) {
    return fmt::format("{} does not fit {}", text, name);
  }
  // A genre of the table by its number sets its text too, as by its name:
  // formats that store the genre as text (ID3v2, Vorbis, RIFF) get it.
  if (name == "infoGenre" && number >= 0 && number < kGenreCount) {
    return std::vector<PropertySetting>{
        {putter, value},
        {SettableProperty("infoGenreS"), Variant::Bstr(FromAnsi(TrimmedGenreName(static_cast<int>(number))))},
    };
  }
  return std::vector<PropertySetting>{{putter, value}};
}

// The setting's putter is dereferenced unchecked, so it must come from a successful
// ParsePropertySetting, not from a default-made PropertySetting.
void ApplyPropertySetting(AudioInformation2& object, const PropertySetting& setting) {
  Variant ignored;
  server::CallMember(object, *setting.putter, std::span<const Variant>(&setting.value, 1), ignored);
}

}  // namespace audioinfo::cli
