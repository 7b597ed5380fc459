/*
 * Ties each tag field to the places an ASF header can hold its text, and reads the fields from
 * there. ReadTagTexts prefers the Content Description and falls back to the attribute lists, whose
 * names NameBelongsTo checks against the mapping table. The table is constant, so the functions
 * share no changing state.
 */
#include "formats/wma/asf_tags.h"

namespace audioinfo {
namespace {

// Indexed by the value of TagField, so the rows must keep the enum's order. -1 marks a field
// without a Content Description entry, an empty name an unused slot.
const std::array<TagFieldMapping, kTagFieldCount> kMappings = {{
    {-1, {u"WM/AlbumTitle", u""}},
    {AsfAuthor, {u"Author", u""}},
    {AsfDescription, {u"Description", u""}},
    {AsfCopyright, {u"Copyright", u""}},
    {-1, {u"WM/Genre", u""}},
    {AsfTitle, {u"Title", u""}},
    {-1, {u"WM/Year", u"date"}},
    {-1, {u"WM/AuthorURL", u""}},
    {-1, {u"WM/TrackNumber", u""}},
    {-1, {u"WM/EncodedBy", u""}},
    {-1, {u"WM/Composer", u""}},
    {-1, {u"WM/OriginalArtist", u""}},
}};

std::optional<std::u16string> FindAttribute(const AsfHeader& header, const std::vector<AsfAttribute>& attributes,
                                            TagField field) {
  for (const AsfAttribute& a : attributes) {
    if (!NameBelongsTo(a.name, field)) continue;
    // An empty value is passed over, so a later attribute can still supply the text.
    if (auto text = AttributeText(header, a); text && !text->empty()) return text;
  }
  return std::nullopt;
}

}  // namespace

const TagFieldMapping& MappingOf(TagField field) { return kMappings[static_cast<std::size_t>(field)]; }

bool SameAttributeName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  // Folds A to Z only: "WM/YEAR" matches "wm/year", but Ä and ä differ.
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool NameBelongsTo(std::u16string_view name, TagField field) {
  for (std::u16string_view candidate : MappingOf(field).names) {
    // Without the empty check, a nameless attribute would match every field with an unused slot.
    if (!candidate.empty() && SameAttributeName(name, candidate)) return true;
  }
  return false;
}

TagTexts ReadTagTexts(const AsfHeader& header) {
  TagTexts texts;
  for (int i = 0; i < kTagFieldCount; ++i) {
    auto field = static_cast<TagField>(i);
    const TagFieldMapping& mapping = MappingOf(field);
    if (mapping.contentField >= 0 && !header.content[mapping.contentField].empty()) {
      texts[static_cast<std::size_t>(i)] = header.content[mapping.contentField];
      continue;
    }
    // The order is the precedence: the first list with a non-empty text wins.
    for (const auto* list : {&header.descriptors, &header.metadata, &header.metadataLibrary}) {
      if (auto text = FindAttribute(header, *list, field)) {
        texts[static_cast<std::size_t>(i)] = std::move(*text);
        break;
      }
    }
  }
  return texts;
}

}  // namespace audioinfo
