// The catalogue of findings: every code a reader, writer or the scan notes,
// how grave it is, and what it means. Readers note codes listed here; the
// README's table of findings is checked against it (tests/contract).
#pragma once

#include <span>
#include <string_view>

namespace audioinfo {

enum class FindingSeverity {
  Refused,  // the file gave no result, or was not written
  Damaged,  // part of the file is damaged: it was skipped, clamped or resynchronised, the rest read
  Note,     // nothing is wrong: what was kept, cut to fit, moved or left alone
};

struct FindingKind {
  std::string_view code;
  FindingSeverity severity;
  std::string_view meaning;
};

std::span<const FindingKind> FindingCatalogue();
// The kind of a code; null for a code the catalogue does not have.
const FindingKind* FindingKindOf(std::string_view code);
std::string_view SeverityName(FindingSeverity severity);

}  // namespace audioinfo
