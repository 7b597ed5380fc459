// The registry of formats: every format's row, looked up by type and by the
// extension of a name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "audioinfo/types.h"
#include "model/format_row.h"

namespace audioinfo {

// The row of every type, scripted test rows first, then the formats' own.
std::span<const FormatRow* const> FormatRows();

// The row of a type; null for FileTypeNone and unknown types.
const FormatRow* FormatRowOfType(std::int16_t type);

// The part of the name's last component from its last dot on: ".wav"; empty without one.
std::u16string_view NameExtension(const AutomationString& fileName);

// The type a name's extension selects, compared without regard to ASCII case.
std::int16_t FormatTypeOfName(const AutomationString& fileName);

// The row that answers the interface's check of the name ("IsWAVFile"), and
// the check; null when no row has it.
const FormatRow* FormatRowWithCheck(std::string_view method, const FormatCheck** check);

// The switch of the property's name ("WmaFormatEnabled"); null when no row has it.
const FormatSwitch* FormatSwitchNamed(std::string_view property);

// "WAV", "MPEG", ...; "none" for a type without a row.
std::string_view FormatName(std::int16_t type);

// Test seam: puts a scripted row in front of the registry for the scope's
// lifetime. It replaces the row of its type, or adds a new type.
class ScopedFormatRowForTesting {
 public:
  explicit ScopedFormatRowForTesting(const FormatRow& row);
  ~ScopedFormatRowForTesting();
  ScopedFormatRowForTesting(const ScopedFormatRowForTesting&) = delete;
  ScopedFormatRowForTesting& operator=(const ScopedFormatRowForTesting&) = delete;

 private:
  const FormatRow* row_;
};

}  // namespace audioinfo
