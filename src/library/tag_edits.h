// The tag and picture changes of `audioinfo write` (--tag, --remove-tag,
// --picture, --remove-pictures, the "tags" and "pictures" of --from-json),
// applied to an object after its read, and what --dry-run tells of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/tags.h"
#include "library/read_record.h"

namespace audioinfo::cli {

// One picture of a dump's "pictures": the file's own (by its sha256, else
// by its place in the list) with these metadata, or a new one (data set).
struct DumpPicture {
  std::int32_t type = PictureFrontCover;
  std::optional<std::string> mime;
  std::string description;
  std::string sha256;              // the file's picture it is; empty: by position
  std::vector<std::uint8_t> data;  // a new picture's image ("file" of the dump)
};

struct TagEdits {
  // The tag as a dump has it (--from-json "tags"): each name that differs
  // from the tag as read is set, each name of the read the dump left out is
  // removed; names the dump did not change keep what other edits gave them.
  std::optional<TagList> dumpTags;
  TagList setTags;                     // --tag: a name's values, replacing its old ones
  std::vector<std::string> removeTags;  // --remove-tag
  bool removeAllPictures = false;       // --remove-pictures
  std::vector<std::int32_t> removePictureTypes;  // --remove-pictures TYPE
  PictureList addPictures;              // --picture, after the kept ones
  std::optional<std::vector<DumpPicture>> dumpPictures;

  bool TouchesTags() const { return dumpTags || !setTags.empty() || !removeTags.empty(); }
  bool TouchesPictures() const {
    return removeAllPictures || !removePictureTypes.empty() || !addPictures.empty() || dumpPictures;
  }
};

struct TagEditOutcome {
  std::vector<std::string> notHeld;  // unified names the file's tag can't hold (not set)
  bool picturesNotHeld = false;      // the file's tag holds no pictures (none changed)
  std::string error;                 // a dump's picture that matches none of the file's
};

// Applies the edits to the object. `readTags` is the tag as the read gave
// it, before any info property was set (a dump's unchanged names then keep
// the properties' new values).
TagEditOutcome ApplyTagEdits(AudioInformation2& object, const TagList& readTags, const TagEdits& edits);

// Whether the family of the object's tag stores pictures.
bool TagHoldsPictures(const AudioInformation2& object);

// What changed between two records of one object: a line per property,
// tag name, the pictures and the cues ("  infoTitle: \"A\" -> \"B\"").
std::vector<std::string> RecordChanges(const FileRecord& before, const FileRecord& after);

// The MIME type of an image by its first bytes (JPEG, PNG, GIF, BMP, WebP,
// TIFF); empty when it is none of them.
std::string ImageMimeOf(const std::vector<std::uint8_t>& data);

}  // namespace audioinfo::cli
