// ASF tags in the tag model (family Asf): the Content Description texts
// (Title, Author, Copyright, Description) and every Extended Content
// Description, Metadata and Metadata Library record as entries under their
// names (a name repeated: several values; numbers and booleans in decimal),
// WM/Picture records as pictures; other byte arrays and GUIDs are not
// entries and stay as they are on save.
#pragma once

#include <cstdint>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/tags.h"
#include "formats/wma/asf_header.h"
#include "formats/wma/asf_header_writer.h"

namespace audioinfo {

struct AsfReadPicture {
  Picture picture;
  std::int64_t offset = -1;  // of the image in the file
};

struct AsfTagModel {
  TagList entries;
  std::vector<AsfReadPicture> pictures;
};

// The header's entries and pictures. The header is the start of the file,
// so the images' offsets in it are their offsets in the file.
AsfTagModel ReadAsfTagModel(const AsfHeader& header);

// The Extended Content Description, further copies of it, Metadata and
// Metadata Library records, in that order (mutagen's): the order of the
// entries' values and of the pictures, wherever the objects are.
std::vector<const AsfAttribute*> AsfAttributesInOrder(const AsfHeader& header);
// The WM/Picture records that read as pictures, in that order (a
// picture's fileIndex counts these).
std::vector<const AsfAttribute*> AsfPictureRecords(const AsfHeader& header);

// A WM/Picture value: type byte, image length, MIME type, description, image.
std::vector<std::uint8_t> AsfPictureValue(const Picture& picture, const std::vector<std::uint8_t>& image);

// The attribute edits a save of the state makes: each changed key's entries
// and, when the pictures changed, the WM/Picture records. None when the
// state's tag is not ASF.
std::vector<AsfAttributeEdit> AsfAttributeEditsOf(const AudioState& state);

}  // namespace audioinfo
