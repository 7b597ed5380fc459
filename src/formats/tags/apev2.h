// APEv2 tags (and the APEv1 tags before them) at the end of a file: the
// items read, the object's fields read from the text items, and the tag a
// save writes with the fields the host changed replaced and every other
// item, binary ones such as cover art included, kept as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "formats/tags/apev2_locate.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

// A tag larger than this is not read (nor held in memory).
inline constexpr std::int64_t kMaxApeTagBytes = std::int64_t{64} << 20;

struct ApeItem {
  std::uint32_t flags = 0;  // bits 1 and 2: 0 UTF-8 text, 1 binary, 2 a locator
  std::string key;
  std::vector<std::uint8_t> value;
  // Where the value is in the file, for an item that was read; -1 for one
  // built. Not part of what the item is.
  std::int64_t valueOffset = -1;

  bool IsText() const { return ((flags >> 1) & 3) == 0; }
  bool operator==(const ApeItem& other) const {
    return flags == other.flags && key == other.key && value == other.value;
  }
};

struct ApeTag {
  ApeTagPlace place;
  std::vector<ApeItem> items;
};

struct ApeTagRead {
  std::optional<ApeTag> tag;  // a tag that was read whole
  bool damaged = false;       // a tag is there but can't be read whole
};

// The items between a tag's header (or first item) and its footer: as many
// as the footer counts, each wholly inside the bytes. None when they are not.
std::optional<std::vector<ApeItem>> ParseApeItems(ByteSpan bytes, std::uint32_t count, Diagnostics& diagnostics,
                                                  std::int64_t offset);

// The tag at the end of the file or before its ID3v1 tag.
ApeTagRead ReadApeTag(const ByteSource& source, Diagnostics& diagnostics);

// An APEv2 tag of the items: header when asked for, the items, the footer.
std::vector<std::uint8_t> BuildApeTag(std::span<const ApeItem> items, bool withHeader);

// Fills the object's text fields, year and track from the text items, keys
// compared without regard to case; infoGenre from the genre's name (12 when
// it names none of the table). The genre is the Genre item's text: a save
// writes infoGenreS there, and infoGenre only into an ID3v1 tag.
void ReadApeTagFields(std::span<const ApeItem> items, AudioState& state);

// The items a save writes: for each field in the order Title, Artist, Album,
// Year, Track, Genre, Comment, Composer, Copyright, Original Artist,
// Weblink, EncodedBy, the old item when the state still reads as it does,
// else a new text item (none for an empty text or a number of 0 or less);
// then every other item in its old order.
std::vector<ApeItem> MergeApeItems(std::span<const ApeItem> oldItems, const AudioState& state);

// The merged items in the old tag's order: an item whose key the old tag
// had stands where that key first stood, new ones follow.
std::vector<ApeItem> InOldItemOrder(const std::vector<ApeItem>& old, std::vector<ApeItem> merged);

}  // namespace audioinfo
