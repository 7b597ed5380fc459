// The tag name table: each unified name and the native key it is in each
// tag family, and the two conversions between a tag's native keys and its
// unified names. The table is the one source of truth for the README's tag
// table and the tests that check every format against it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/tags.h"
#include "model/tag_family.h"

namespace audioinfo {

// The families that have a column in the table, in column order.
inline constexpr std::array<TagFamily, 7> kTagTableFamilies = {
    TagFamily::Id3v2, TagFamily::Vorbis, TagFamily::Ape,      TagFamily::Mp4,
    TagFamily::Asf,   TagFamily::RiffInfo, TagFamily::Aiff,
};

struct TagNameRow {
  std::string_view unified;
  // By kTagTableFamilies. Empty: the family holds the name as a free-form
  // key (TXXX, a Vorbis or APE key, an MP4 "----" item, an ASF attribute),
  // or not at all (RIFF INFO, AIFF). Several spellings are separated by
  // '|': each is read, a new value goes under the one the file already
  // uses, else the first. "#1" and "#2" after a key: the number and the
  // total of one "n/t" value (ID3v2 TRCK, MP4 trkn, APE Track). A cell
  // may hold keys of its own beside a part of an "n/t" key (Vorbis
  // TRACKTOTAL and TRACKNUMBER "2/9"): a key of its own wins on a read, and
  // a save writes the "n/t" form only where the file's value has it.
  std::array<std::string_view, kTagTableFamilies.size()> native;
};

std::span<const TagNameRow> TagNameTable();
// The row of a unified name (ASCII letters without regard to case).
const TagNameRow* TagNameRowOf(std::string_view unified);
// The table cell of the family; empty for a family without a column.
std::string_view NativeCellOf(const TagNameRow& row, TagFamily family);

// Unified names compare without regard to the case of ASCII letters.
bool SameUnifiedName(std::string_view a, std::string_view b);

// The unified view of native entries: each entry under its unified name
// (a mapped key, or the free-form key's own name), in file order; entries
// under one name are joined. Native keys without a unified name (ID3v2
// frames outside the table, RIFF INFO and AIFF IDs outside it) are left out.
TagList UnifiedTagsOf(TagFamily family, const TagList& native);
// The same into `unified`, whose entries' storage is used again (a scan's
// record of the last file), and spare's when it needs more; entries it
// doesn't need go to spare.
void UnifiedTagsInto(TagFamily family, const TagList& native, TagList& unified, TagList* spare = nullptr);

// The native entries once the unified view is `unified`: every unified name
// whose values differ from the native entries' view is rewritten (its old
// entries dropped, the new values where the first of them stood, else at
// the end); every other entry stays as it is. `notHeld` names the unified
// names the family can't hold (RIFF INFO and AIFF: names outside their
// column, and several values of one name).
struct NativeUpdate {
  TagList native;
  std::vector<std::string> notHeld;
};
NativeUpdate NativeTagsWithUnified(TagFamily family, const TagList& native, const TagList& unified);

// The values of a name in a list (native or unified), or none.
const std::vector<std::string>* TagValuesOf(const TagList& tags, std::string_view key,
                                            bool (*same)(std::string_view, std::string_view) = SameUnifiedName);

}  // namespace audioinfo
