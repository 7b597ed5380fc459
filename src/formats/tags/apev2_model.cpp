/*
 * Carries APEv2 items into the state's tag model, as text entries with lists of values and as
 * pictures, and applies the model's edits to the items of a save. Reading groups text items by key
 * and records where each image lies in the file, so that its bytes need not be held. On a save,
 * HasApeTagModelEdits tells whether the edits need an APEv2 tag, and ApplyApeTagModelEdits changes
 * the merged items, leaving alone those whose values already match. Pictures are tied to their old
 * items by position among the cover art items, so the old list must be the one they were read
 * from.
 */
#include "formats/tags/apev2_model.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "formats/tags/managed_fields.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"

namespace audioinfo {
namespace {

// The value 1 in the two type bits, which is what IsPictureItem tests for.
constexpr std::uint32_t kBinary = 1u << 1;

// The item key of each picture type, in the picture types' order.
constexpr std::array<std::string_view, kPictureTypeCount> kPictureKeys = {
    "Cover Art (Other)",          "Cover Art (Icon)",          "Cover Art (Other Icon)",
    "Cover Art (Front)",          "Cover Art (Back)",          "Cover Art (Leaflet)",
    "Cover Art (Media)",          "Cover Art (Lead Artist)",   "Cover Art (Artist)",
    "Cover Art (Conductor)",      "Cover Art (Band)",          "Cover Art (Composer)",
    "Cover Art (Lyricist)",       "Cover Art (Recording Location)", "Cover Art (During Recording)",
    "Cover Art (During Performance)", "Cover Art (Video Capture)", "Cover Art (Fish)",
    "Cover Art (Illustration)",   "Cover Art (Band Logotype)", "Cover Art (Publisher Logotype)",
};

bool IsPictureItem(const ApeItem& item) {
  // The prefix is 11 characters long, and the key must go on after it. A text item under such a
  // key is no picture and is read as a text entry.
  return ((item.flags >> 1) & 3) == 1 && item.key.size() > 11 && SameKey(item.key.substr(0, 11), "Cover Art (");
}

std::int32_t PictureTypeOfKey(std::string_view key) {
  for (std::size_t i = 0; i < kPictureKeys.size(); ++i) {
    if (SameKey(key, kPictureKeys[i])) return static_cast<std::int32_t>(i);
  }
  // An unlisted cover art key still yields a picture, of type PictureOther.
  return PictureOther;
}

// A type outside the table falls back to "Cover Art (Other)" rather than indexing past the array.
std::string_view PictureKeyOfType(std::int32_t type) {
  return type >= 0 && type < kPictureTypeCount ? kPictureKeys[static_cast<std::size_t>(type)] : kPictureKeys[0];
}

// The image's type by its first bytes: APEv2 stores none.
std::string MimeOfImage(std::span<const std::uint8_t> image) {
  // Both sides are compared as unsigned bytes; a plain char may be signed, and 0xFF would then not
  // match.
  auto starts = [&](std::string_view magic) {
    return image.size() >= magic.size() && std::equal(magic.begin(), magic.end(), image.begin(),
                                                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
  };
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("\x89PNG")) return "image/png";
  if (starts("GIF8")) return "image/gif";
  if (starts("BM")) return "image/bmp";
  // "RIFF" alone also begins other formats, so bytes 8 to 11 must read "WEBP"; the size test has
  // to come before that read.
  if (image.size() >= 12 && starts("RIFF") && std::string_view(reinterpret_cast<const char*>(image.data()) + 8, 4) == "WEBP") {
    return "image/webp";
  }
  return "application/octet-stream";
}

// Always gives at least one value: an empty item gives one empty string, "one", zero, "two" gives
// two values, and a closing zero adds an empty one.
std::vector<std::string> SplitValues(const std::vector<std::uint8_t>& value) {
  std::vector<std::string> values;
  std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
  while (true) {
    const std::size_t zero = text.find('\0');
    values.emplace_back(text.substr(0, zero));
    if (zero == std::string_view::npos) break;
    text.remove_prefix(zero + 1);
  }
  return values;
}

// Zeros go between values, none after the last, so SplitValues gives back the same list. An empty
// list would come back as one empty string, so ReplaceTextItems returns before joining it.
std::vector<std::uint8_t> JoinValues(const std::vector<std::string>& values) {
  std::vector<std::uint8_t> value;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) value.push_back(0);
    value.insert(value.end(), values[i].begin(), values[i].end());
  }
  return value;
}

// The values the text items of the key hold, in order.
std::vector<std::string> TextValuesOf(const std::vector<ApeItem>& items, std::string_view key) {
  // Two items with one value each and one item with both values give the same list, so that
  // difference in layout alone does not count as an edit.
  std::vector<std::string> values;
  for (const ApeItem& item : items) {
    if (!item.IsText() || !SameKey(item.key, key)) continue;
    std::vector<std::string> more = SplitValues(item.value);
    values.insert(values.end(), more.begin(), more.end());
  }
  return values;
}

// A save to another file asks for the pictures too; they are the read's,
// unchanged, when the target is the file read.
bool SamePicturesAsRead(const AudioState& state) {
  const ReadSnapshot* snapshot = state.readSnapshot.get();
  const PictureList& now = TagsOf(state).pictures;
  // Without a snapshot, or when the target is another file, the answer is no, and the pictures are
  // built anew.
  if (!snapshot || !SaveEditsOf(state).sameFile || snapshot->pictures.size() != now.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const Picture& a = snapshot->pictures[i];
    const Picture& b = now[i];
    // Pictures are compared by position, so a changed order counts as a change. So does a picture
    // that carries its own bytes, whatever they are.
    if (a.fileIndex != b.fileIndex || a.type != b.type || a.description != b.description || !b.data.empty()) return false;
  }
  return true;
}

// Replaces the text items of the key with the entries, where the first stood.
void ReplaceTextItems(std::vector<ApeItem>& items, const std::string& key, const std::vector<std::string>& values) {
  std::size_t place = items.size();
  std::string spelling = key;
  // Going backwards keeps the indexes still to be visited valid after an erase, and leaves place
  // and spelling from the first match. Items at 1 and 4 are both erased and the new one goes in at
  // 1; with no match it is appended.
  for (std::size_t i = items.size(); i-- > 0;) {
    if (!items[i].IsText() || !SameKey(items[i].key, key)) continue;
    place = i;
    spelling = items[i].key;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (values.empty()) return;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(place, items.size())),
               ApeItem{0, spelling, JoinValues(values)});
}

struct PictureItemParts {
  std::string description;
  std::span<const std::uint8_t> image;
};

// A cover art item's value: the description (a file name), a zero, the image.
PictureItemParts PartsOf(const ApeItem& item) {
  const auto zero = std::find(item.value.begin(), item.value.end(), std::uint8_t{0});
  // Without a zero the whole value is taken as the image and the description is empty.
  if (zero == item.value.end()) return {{}, std::span<const std::uint8_t>(item.value)};
  const auto at = static_cast<std::size_t>(zero - item.value.begin()) + 1;
  // The image is a view into the item's value, so the item must outlive the parts. For "cover.jpg"
  // the zero is at 9 and the image starts at 10.
  return {std::string(item.value.begin(), zero), std::span<const std::uint8_t>(item.value).subspan(at)};
}

// The cover art items of the state's pictures. A picture of the read that
// the host left as it was keeps its item's bytes.
std::vector<ApeItem> PictureItems(std::span<const ApeItem> oldItems, const AudioState& state) {
  // fileIndex counts cover art items alone, in tag order, so this list must use the same test as
  // the read.
  std::vector<const ApeItem*> oldPictures;
  for (const ApeItem& item : oldItems) {
    if (IsPictureItem(item)) oldPictures.push_back(&item);
  }
  const PictureList& pictures = TagsOf(state).pictures;
  const bool sameFile = SaveEditsOf(state).sameFile;
  std::vector<ApeItem> out;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    // Negative or too large indexes find no old item, nor does a picture whose data was supplied,
    // since its old image no longer applies.
    const ApeItem* old = picture.fileIndex >= 0 && picture.data.empty() &&
                                 static_cast<std::size_t>(picture.fileIndex) < oldPictures.size()
                             ? oldPictures[static_cast<std::size_t>(picture.fileIndex)]
                             : nullptr;
    const PictureItemParts parts = old ? PartsOf(*old) : PictureItemParts{};
    // Copying the item here avoids fetching the image, and keeps a key that the type could not
    // reproduce, such as an unlisted one of type PictureOther.
    if (old && sameFile && PictureTypeOfKey(old->key) == picture.type && parts.description == picture.description) {
      out.push_back(*old);
      continue;
    }
    std::optional<std::vector<std::uint8_t>> image = PictureDataOf(state, i);
    if (!image) {
      // Its image can't be had (the file it was read from changed): the
      // item there stays as it is rather than being lost.
      if (old) out.push_back(*old);
      continue;
    }
    // Another file, or a writer called on its own: the same picture there
    // keeps its bytes too.
    if (old && PictureTypeOfKey(old->key) == picture.type && parts.description == picture.description &&
        std::equal(parts.image.begin(), parts.image.end(), image->begin(), image->end())) {
      out.push_back(*old);
      continue;
    }
    ApeItem item{kBinary, std::string(PictureKeyOfType(picture.type)), {}};
    item.value.assign(picture.description.begin(), picture.description.end());
    // Written even when the description is empty; otherwise PartsOf would take the first zero
    // inside the image as the end of the description.
    item.value.push_back(0);
    item.value.insert(item.value.end(), image->begin(), image->end());
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

void ReadApeTagModel(std::span<const ApeItem> items, AudioState& state) {
  TagList entries;
  for (const ApeItem& item : items) {
    if (IsPictureItem(item)) {
      const PictureItemParts parts = PartsOf(item);
      Picture picture;
      picture.type = PictureTypeOfKey(item.key);
      picture.description = parts.description;
      picture.size = parts.image.size();
      picture.mime = MimeOfImage(parts.image);
      const auto inValue = static_cast<std::int64_t>(parts.image.data() - item.value.data());
      // With the value at 1000 and a 9-character description the image is at 1010. Items that were
      // built have no file position and an empty image needs none, so their bytes are copied
      // instead.
      const std::int64_t offset = item.valueOffset < 0 || parts.image.empty() ? -1 : item.valueOffset + inValue;
      if (offset < 0) picture.data.assign(parts.image.begin(), parts.image.end());
      AddReadPicture(state, std::move(picture), offset);
      continue;
    }
    // Other binary items and locators do not enter the model; a save carries them over from the
    // old items.
    if (!item.IsText()) continue;
    std::vector<std::string> values = SplitValues(item.value);
    bool joined = false;
    for (TagEntry& entry : entries) {
      // Keys that differ only in case join one entry, under the spelling met first, with the
      // values in item order.
      if (SameKey(entry.key, item.key)) {
        entry.values.insert(entry.values.end(), values.begin(), values.end());
        joined = true;
        break;
      }
    }
    if (!joined) entries.push_back({item.key, std::move(values)});
  }
  SetReadTags(state, TagFamily::Ape, std::move(entries));
}

void ReadApeTagModelFromFields(AudioState& state) {
  std::vector<ApeItem> none;
  // Merging against an empty old tag gives the items the fields would be saved as. These have no
  // file position and are read like those of a real tag.
  ReadApeTagModel(MergeApeItems(none, state), state);
}

// The keys a save is to look at: those changed, or all of the state's.
std::vector<std::string> KeysToWrite(const AudioState& state) {
  const SaveEdits& edits = SaveEditsOf(state);
  std::vector<std::string> keys = edits.tagKeys;
  // A key can be listed twice this way. The second pass in ApplyApeTagModelEdits then finds its
  // values already in place and changes nothing.
  if (edits.allTags) {
    for (const TagEntry& entry : TagsOf(state).native) keys.push_back(entry.key);
  }
  return keys;
}

bool HasApeTagModelEdits(const AudioState& state) {
  if (TagsOf(state).family != TagFamily::Ape) return false;
  if (SaveEditsOf(state).pictures && !SamePicturesAsRead(state)) return true;
  // What the fields write (one value under their keys) needs no APEv2 tag
  // of its own: the fields' rules decide where it goes.
  for (const std::string& key : KeysToWrite(state)) {
    // One value under Title is left to the fields, while two values, or a key that belongs to no
    // field, need the tag. A removed key of the latter kind counts as well.
    if (!IsApeFieldKey(key) || NativeEntriesOf(state, key).size() > 1) return true;
  }
  return false;
}

void ApplyApeTagModelEdits(std::span<const ApeItem> oldItems, std::vector<ApeItem>& items, const AudioState& state) {
  const TagModelState& tags = TagsOf(state);
  if (tags.family != TagFamily::Ape) return;
  const SaveEdits& edits = SaveEditsOf(state);
  for (const std::string& key : KeysToWrite(state)) {
    std::vector<std::string> values = NativeEntriesOf(state, key);
    // Comparing values first keeps matching items byte for byte, with their flags and their
    // division into items. An empty list removes the key's text items.
    if (TextValuesOf(items, key) != values) ReplaceTextItems(items, key, values);
  }
  if (!edits.pictures || SamePicturesAsRead(state)) return;
  // The pictures go back as one block where the first one stood, or at the end when there was
  // none.
  std::size_t place = items.size();
  for (std::size_t i = items.size(); i-- > 0;) {
    if (!IsPictureItem(items[i])) continue;
    place = i;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Built from oldItems, because the cover art has just been erased from items and fileIndex
  // refers to the old tag's order.
  std::vector<ApeItem> pictures = PictureItems(oldItems, state);
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(place, items.size())),
               std::make_move_iterator(pictures.begin()), std::make_move_iterator(pictures.end()));
}

}  // namespace audioinfo
