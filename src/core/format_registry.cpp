/*
 * Keeps one process-wide list of format rows and answers lookups by type, extension, check or
 * switch with a walk that stops at the first match. The list starts as the formats' own rows; a
 * scoped test row changes the scripted rows and has the effective list rebuilt, which is the one
 * the lookups read. Row order therefore decides between rows that share an extension, a method or
 * a property.
 */
#include "core/format_registry.h"

#include <algorithm>
#include <vector>

namespace audioinfo {

// The formats. Each defines its row in its own folder; adding a format is a
// new folder and a line here.
const FormatRow& WaveFormatRow();
const FormatRow& MpegFormatRow();
const FormatRow& OggVorbisFormatRow();
const FormatRow& MpcFormatRow();
const FormatRow& AviFormatRow();
const FormatRow& WmaFormatRow();
const FormatRow& FlacFormatRow();
const FormatRow& OggOpusFormatRow();
const FormatRow& OggFlacFormatRow();
const FormatRow& Mp4FormatRow();
const FormatRow& AiffFormatRow();
const FormatRow& WavPackFormatRow();
const FormatRow& ApeFormatRow();

namespace {

// Members are initialized in declaration order, so own must stay above effective, which starts as
// its copy. Only Rebuild drops duplicate types.
struct Registry {
  // The formats' own rows, then the rows tests put in front of them.
  std::vector<const FormatRow*> own = {&WaveFormatRow(), &MpegFormatRow(), &OggVorbisFormatRow(),
                                       &MpcFormatRow(),  &AviFormatRow(),  &WmaFormatRow(),
                                       &FlacFormatRow(), &OggOpusFormatRow(), &OggFlacFormatRow(),
                                       &Mp4FormatRow(),  &AiffFormatRow(), &WavPackFormatRow(),
                                       &ApeFormatRow()};
  std::vector<const FormatRow*> scripted;
  // The first row of each type: the scripted ones win.
  std::vector<const FormatRow*> effective = own;

  // With own rows WAV, MPEG and a scripted MPEG row, the result is scripted MPEG, WAV: an override
  // also moves to the front of the search.
  void Rebuild() {
    effective.clear();
    auto add = [&](const FormatRow* row) {
      for (const FormatRow* seen : effective) {
        if (seen->type == row->type) return;
      }
      effective.push_back(row);
    };
    for (const FormatRow* row : scripted) add(row);
    for (const FormatRow* row : own) add(row);
  }
};

// A function-local static, so the format folders' row functions run on first use and don't depend
// on the initialization order of static objects across source files.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

const std::vector<const FormatRow*>& Rows() { return TheRegistry().effective; }

// The part of the last path component from its last dot on.
std::u16string_view ExtensionOf(std::u16string_view name) {
  // A name ends at its first NUL: "a.wav", NUL, ".mp3" gives ".wav". Without a NUL, find returns
  // npos and substr keeps everything.
  name = name.substr(0, name.find(u'\0'));
  auto separator = name.find_last_of(u"/\\");
  // Folders are cut off first, so the dot in "v1.2/song" doesn't count as an extension.
  std::u16string_view last = separator == std::u16string_view::npos ? name : name.substr(separator + 1);
  auto dot = last.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : last.substr(dot);
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  // The sizes must be compared first, since this form of std::equal reads as many characters of b
  // as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

}  // namespace

// The span views the effective list's storage, so it must not be kept across the start or end of a
// ScopedFormatRowForTesting.
std::span<const FormatRow* const> FormatRows() { return Rows(); }

const FormatRow* FormatRowOfType(std::int16_t type) {
  if (type == FileTypeNone) return nullptr;
  for (const FormatRow* row : Rows()) {
    if (row->type == type) return row;
  }
  return nullptr;
}

std::u16string_view NameExtension(const AutomationString& fileName) {
  return fileName ? ExtensionOf(*fileName) : std::u16string_view();
}

std::int16_t FormatTypeOfName(const AutomationString& fileName) {
  if (!fileName) return FileTypeNone;
  std::u16string_view extension = ExtensionOf(*fileName);
  if (extension.empty()) return FileTypeNone;
  for (const FormatRow* row : Rows()) {
    for (std::u16string_view known : row->extensions) {
      if (EqualsIgnoringAsciiCase(extension, known)) return row->type;
    }
  }
  return FileTypeNone;
}

// *check is written only on a match; callers must test the returned row before using it.
const FormatRow* FormatRowWithCheck(std::string_view method, const FormatCheck** check) {
  for (const FormatRow* row : Rows()) {
    for (const FormatCheck& candidate : row->checks) {
      if (candidate.method != method) continue;
      *check = &candidate;
      return row;
    }
  }
  return nullptr;
}

const FormatSwitch* FormatSwitchNamed(std::string_view property) {
  for (const FormatRow* row : Rows()) {
    if (row->formatSwitch && row->formatSwitch->property == property) return row->formatSwitch;
  }
  return nullptr;
}

std::string_view FormatName(std::int16_t type) {
  const FormatRow* row = FormatRowOfType(type);
  return row ? row->name : std::string_view("none");
}

ScopedFormatRowForTesting::ScopedFormatRowForTesting(const FormatRow& row) : row_(&row) {
  Registry& registry = TheRegistry();
  // Inserted at the front, so the innermost of nested scopes wins for its type. Only the pointer
  // is kept: the row must outlive the scope.
  registry.scripted.insert(registry.scripted.begin(), row_);
  registry.Rebuild();
}

ScopedFormatRowForTesting::~ScopedFormatRowForTesting() {
  Registry& registry = TheRegistry();
  registry.scripted.erase(std::find(registry.scripted.begin(), registry.scripted.end(), row_));
  registry.Rebuild();
}

}  // namespace audioinfo
