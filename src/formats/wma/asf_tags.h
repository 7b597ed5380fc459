// The twelve texts of the editor and where ASF keeps them.
//
//   title            Content Description "Title"
//   artist           Content Description "Author"
//   copyright        Content Description "Copyright"
//   comments         Content Description "Description"
//   album            WM/AlbumTitle
//   genre            WM/Genre
//   year             WM/Year (read also from "date")
//   URL              WM/AuthorURL
//   track            WM/TrackNumber (a string, DWORD, QWORD or WORD)
//   encoded by       WM/EncodedBy
//   composer         WM/Composer
//   original artist  WM/OriginalArtist
//
// A Content Description text that is empty is looked up under its own name as
// an attribute too, since some writers keep them there. Attributes are looked
// up in the Extended Content Description, then the Metadata Object, then the
// Metadata Library Object; names compare without regard to ASCII case.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/wma/asf_header.h"

namespace audioinfo {

enum TagField {
  TagAlbum,
  TagArtist,
  TagComments,
  TagCopyright,
  TagGenre,
  TagTitle,
  TagYear,
  TagURL,
  TagTrack,
  TagEncodedBy,
  TagComposer,
  TagOriginalArtist,
  kTagFieldCount
};

using TagTexts = std::array<std::u16string, kTagFieldCount>;

struct TagFieldMapping {
  int contentField;  // an AsfContentField, or -1 for attribute-only fields
  // The first name is the one written; all are read, and all are replaced on write.
  std::array<std::u16string_view, 2> names;
};

const TagFieldMapping& MappingOf(TagField field);

bool SameAttributeName(std::u16string_view a, std::u16string_view b);
// True when the attribute's name is one of the field's names.
bool NameBelongsTo(std::u16string_view name, TagField field);

// The texts of a header by the mapping above.
TagTexts ReadTagTexts(const AsfHeader& header);

}  // namespace audioinfo
