/*
 * Translates between a list of "KEY=value" comments and the state's tag model. Reading splits the
 * list in two: text comments are grouped by key into native entries, and picture comments are
 * decoded into pictures. Saving runs the same parsers over the old comments to find what differs
 * from the state, then rebuilds the list around the comments it leaves alone. Text keys and
 * pictures are edited by separate functions, and both return the list as it came when the save
 * does not write the tag model.
 */
#include "formats/tags/vorbis_comment_tags.h"

#include "formats/tags/flac_picture.h"
#include "formats/tags/managed_fields.h"
#include "formats/tags/tag_model_save.h"
#include "formats/tags/tag_text.h"
#include "model/read_snapshot.h"
#include "model/tag_names.h"
#include "model/tag_family.h"
#include "model/tag_state.h"
#include "platform/text.h"
#include "platform/text/base64.h"

namespace audioinfo {
namespace {

constexpr std::string_view kBlockPicture = "METADATA_BLOCK_PICTURE";
constexpr std::string_view kCoverArt = "COVERART";
constexpr std::string_view kCoverArtMime = "COVERARTMIME";

// Meant for entries that have a key: without a '=' the npos + 1 wraps to 0 and the whole entry
// comes back.
std::string_view ValueOf(std::string_view entry) { return entry.substr(entry.find('=') + 1); }

bool HasKey(std::string_view entry, std::string_view key) {
  const std::optional<std::string_view> own = VorbisCommentKey(entry);
  return own && SameKey(*own, key);
}

// Valid UTF-8 is copied whole; other bytes go through TextOfUtf8Field, which stops at the first
// zero.
std::string AsUtf8(std::string_view value) {
  if (IsUtf8Field(value)) return std::string(value);
  return Utf16ToUtf8(TextOfUtf8Field(value));
}

std::optional<Picture> BlockPicture(std::string_view value) {
  std::optional<std::vector<std::uint8_t>> bytes = DecodeBase64(value);
  if (!bytes) return std::nullopt;
  std::optional<FlacPictureFields> fields = ParseFlacPictureFields(*bytes, bytes->size());
  if (!fields) return std::nullopt;
  // Only the picture member is moved from, so imageOffset can still be read below. The copy relies
  // on the parser, given the full length, to accept just an image that lies within the bytes.
  Picture picture = std::move(fields->picture);
  const auto begin = bytes->begin() + static_cast<std::ptrdiff_t>(fields->imageOffset);
  picture.data.assign(begin, begin + static_cast<std::ptrdiff_t>(picture.size));
  return picture;
}

// A valid field name: printable ASCII but '='.
bool WritableKey(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key) {
    // Bytes from 0x80 up fail either way: they are negative where char is signed and above 0x7D
    // where it is not.
    if (c < 0x20 || c > 0x7D || c == '=') return false;
  }
  return true;
}

// The keys (as the state or the comments spell them) whose comments the
// save writes: those the edits name whose comments don't hold the state's
// values already.
std::vector<std::string> ChangedKeys(std::span<const std::string> entries, const AudioState& state,
                                     const SaveEdits& edits) {
  const TagList& native = TagsOf(state).native;
  const std::vector<std::string_view> views(entries.begin(), entries.end());
  const TagList inFile = VorbisCommentEntries(views);
  std::vector<std::string> keys;
  auto consider = [&](std::string_view key) {
    if (IsPictureCommentKey(key) || !edits.TagChanged(key)) return;
    for (const std::string& seen : keys) {
      if (SameKey(seen, key)) return;
    }
    const std::vector<std::string>* held = TagValuesOf(inFile, key, SameKey);
    // The values are compared in order and after conversion to UTF-8, so a comment stored in the
    // code page is not rewritten for its encoding alone. A key without values on either side is no
    // change.
    if (NativeEntriesOf(state, key) == (held ? *held : std::vector<std::string>())) return;
    keys.emplace_back(key);
  };
  // The state's keys come first, then those of the comments: a key the state no longer has is
  // found only in the second pass, and must be listed for its comments to be removed.
  for (const TagEntry& entry : native) consider(entry.key);
  for (const std::string& entry : entries) {
    if (std::optional<std::string_view> key = VorbisCommentKey(entry)) consider(*key);
  }
  return keys;
}

void AppendEntriesOf(std::vector<std::string>& out, const std::string& key, const AudioState& state) {
  // A key holding a '=' would read back as another one: "A=B" with the value "c" becomes the key
  // "A" with the value "B=c".
  if (!WritableKey(key)) return;
  for (const std::string& value : NativeEntriesOf(state, key)) out.push_back(key + "=" + value);
}

}  // namespace

// An entry that starts with '=' has an empty key, which is not the same as having none.
std::optional<std::string_view> VorbisCommentKey(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return entry.substr(0, equals);
}

bool IsPictureCommentKey(std::string_view key) {
  return SameKey(key, kBlockPicture) || SameKey(key, kCoverArt) || SameKey(key, kCoverArtMime);
}

TagList VorbisCommentEntries(std::span<const std::string_view> entries) {
  TagList native;
  for (std::string_view entry : entries) {
    const std::optional<std::string_view> key = VorbisCommentKey(entry);
    if (!key || IsPictureCommentKey(*key)) continue;
    std::string value = AsUtf8(ValueOf(entry));
    bool joined = false;
    // A repeated key joins the entry made by its first comment and keeps that spelling:
    // "Artist=a", "Title=t", "ARTIST=b" give Artist with a and b, then Title with t.
    for (TagEntry& existing : native) {
      if (SameKey(existing.key, *key)) {
        existing.values.push_back(std::move(value));
        joined = true;
        break;
      }
    }
    if (!joined) native.push_back({std::string(*key), {std::move(value)}});
  }
  return native;
}

std::vector<CommentPicture> VorbisCommentPictures(std::span<const std::string_view> entries) {
  std::vector<CommentPicture> pictures;
  // Collected before the main loop because a COVERARTMIME may stand after the COVERART it
  // describes.
  std::vector<std::size_t> mimes;  // the COVERARTMIME comments, paired with COVERARTs in order
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (HasKey(entries[i], kCoverArtMime)) mimes.push_back(i);
  }
  std::size_t coverArts = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (HasKey(entries[i], kBlockPicture)) {
      if (std::optional<Picture> picture = BlockPicture(ValueOf(entries[i]))) {
        pictures.push_back({std::move(*picture), i, std::nullopt});
      }
    } else if (HasKey(entries[i], kCoverArt)) {
      // Counted before decoding, so a COVERART that fails to decode still uses up its COVERARTMIME
      // and the next cover is not paired with the wrong one.
      const std::size_t nth = coverArts++;
      std::optional<std::vector<std::uint8_t>> image = DecodeBase64(ValueOf(entries[i]));
      if (!image || image->empty()) continue;
      CommentPicture cover;
      cover.entry = i;
      cover.picture.type = PictureFrontCover;
      if (nth < mimes.size()) {
        cover.mimeEntry = mimes[nth];
        cover.picture.mime = std::string(ValueOf(entries[mimes[nth]]));
      }
      cover.picture.size = image->size();
      cover.picture.data = std::move(*image);
      pictures.push_back(std::move(cover));
    }
  }
  return pictures;
}

void ReadVorbisCommentTags(std::span<const std::string_view> entries, AudioState& state) {
  SetReadTags(state, TagFamily::Vorbis, VorbisCommentEntries(entries));
  for (CommentPicture& found : VorbisCommentPictures(entries)) AddReadPicture(state, std::move(found.picture));
}

std::optional<std::string> PictureComment(const Picture& picture, std::span<const std::uint8_t> image) {
  std::optional<std::vector<std::uint8_t>> bytes = BuildFlacPicture(picture, image);
  if (!bytes) return std::nullopt;
  return std::string(kBlockPicture) + "=" + EncodeBase64(*bytes);
}

std::vector<std::string> WithVorbisTagEdits(std::vector<std::string> entries, const AudioState& state) {
  if (!SaveWritesTagModel(state, TagFamily::Vorbis)) return entries;
  const TagModelState& tags = TagsOf(state);
  const std::vector<std::string> keys = ChangedKeys(entries, state, SaveEditsOf(state));
  if (keys.empty()) return entries;
  // A changed key is written under the spelling the state has for it.
  auto spelling = [&](std::size_t k) -> const std::string& {
    for (const TagEntry& entry : tags.native) {
      if (SameKey(entry.key, keys[k])) return entry.key;
    }
    return keys[k];
  };
  // Returns keys.size() for a key that is not to be rewritten.
  auto changedIndex = [&](std::string_view key) -> std::size_t {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (SameKey(keys[k], key)) return k;
    }
    return keys.size();
  };
  std::vector<bool> written(keys.size(), false);
  std::vector<std::string> out;
  out.reserve(entries.size() + keys.size());
  for (std::string& entry : entries) {
    const std::optional<std::string_view> key = VorbisCommentKey(entry);
    const std::size_t k = key ? changedIndex(*key) : keys.size();
    if (k == keys.size()) {
      out.push_back(std::move(entry));
      continue;
    }
    // The first comment of a changed key has already put out all its values, so the repeats are
    // dropped. With Artist changed to x and y, "Artist=a", "Title=t", "Artist=b" become
    // "Artist=x", "Artist=y", "Title=t".
    if (written[k]) continue;
    written[k] = true;
    AppendEntriesOf(out, spelling(k), state);
  }
  // New keys in the state's order.
  for (const TagEntry& entry : tags.native) {
    const std::size_t k = changedIndex(entry.key);
    if (k == keys.size() || written[k]) continue;
    written[k] = true;
    AppendEntriesOf(out, entry.key, state);
  }
  return out;
}

// Removes the picture comments that decode, with their paired COVERARTMIMEs, and inserts the
// state's pictures where the first of them stood. For Elsewhere the insert list stays empty, so
// the comments are just removed.
std::optional<std::vector<std::string>> WithVorbisPictureEdits(std::vector<std::string> entries,
                                                               const AudioState& state, PictureHome home) {
  const TagModelState& tags = TagsOf(state);
  const SaveEdits& edits = SaveEditsOf(state);
  if (home == PictureHome::Untouched || !SaveWritesTagModel(state, TagFamily::Vorbis) || !edits.pictures) {
    return entries;
  }
  const std::vector<std::string_view> views(entries.begin(), entries.end());
  const std::vector<CommentPicture> old = VorbisCommentPictures(views);
  std::vector<bool> dropped(entries.size(), false);
  // The list's size means that no old picture was found; the new ones then go at the end.
  std::size_t place = entries.size();
  for (const CommentPicture& found : old) {
    dropped[found.entry] = true;
    place = std::min(place, found.entry);
    if (found.mimeEntry) dropped[*found.mimeEntry] = true;
  }
  std::vector<std::string> pictures;
  if (home == PictureHome::Comments) {
    for (std::size_t i = 0; i < tags.pictures.size(); ++i) {
      const Picture& picture = tags.pictures[i];
      // A negative fileIndex turns into a huge number here, which is why its sign and the bound
      // are both tested before old[kept] is used.
      const auto kept = static_cast<std::size_t>(picture.fileIndex);
      // The read's picture as its comment has it: the same bytes.
      if (picture.fileIndex >= 0 && picture.data.empty() && edits.sameFile && kept < old.size() &&
          HasKey(entries[old[kept].entry], kBlockPicture) && SameFlacPictureFields(old[kept].picture, picture) &&
          old[kept].picture.size == picture.size) {
        pictures.push_back(entries[old[kept].entry]);
        continue;
      }
      std::optional<std::vector<std::uint8_t>> image = PictureDataOf(state, i);
      // One missing image gives up the whole picture edit, so no partial set is written;
      // MergeVorbisComments then keeps the picture comments it had.
      if (!image || image->empty()) return std::nullopt;
      std::optional<std::string> comment = PictureComment(picture, *image);
      if (!comment) return std::nullopt;
      pictures.push_back(std::move(*comment));
    }
  }
  std::vector<std::string> out;
  out.reserve(entries.size() + pictures.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The index is that of the old list: for title, picture, date, picture the place is 1, and the
    // result is title, the new pictures, date.
    if (i == place) out.insert(out.end(), pictures.begin(), pictures.end());
    if (!dropped[i]) out.push_back(std::move(entries[i]));
  }
  if (place == entries.size()) out.insert(out.end(), pictures.begin(), pictures.end());
  return out;
}

}  // namespace audioinfo
