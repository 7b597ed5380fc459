#include "model/tag_state.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "model/tag_names.h"
#include "platform/file.h"
#include "platform/inflate.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::string_view kUnifiedOfField[kInfoFieldCount] = {
    "TITLE", "ARTIST", "ALBUM", "COMMENT", "COPYRIGHT", "COMPOSER", "WEBSITE", "ENCODEDBY", "ORIGINALARTIST",
    "GENRE",  // infoGenreS
    "GENRE",  // infoGenre: its text is infoGenreS
    "DATE", "TRACKNUMBER",
};

std::string TextOf(const AutomationString& text) {
  if (!text) return {};
  std::u16string_view view(*text);
  return Utf16ToUtf8(view.substr(0, view.find(u'\0')));
}

// The value an info property gives its unified name; empty for none.
std::string InfoValue(InfoField field, const ManagedValues& values) {
  switch (field) {
    case InfoField::Genre: return {};
    case InfoField::Year: return values.year > 0 ? std::to_string(values.year) : std::string();
    case InfoField::Track: return values.track > 0 ? std::to_string(values.track) : std::string();
    default: return TextOf(values.texts[static_cast<std::size_t>(field)]);
  }
}

// Whether an info property now differs from the value the entries last
// agreed with; compared on the state itself, so that a look at the entries
// copies no field.
bool InfoDiffers(InfoField field, const AudioState& now, const ManagedValues& sync) {
  switch (field) {
    case InfoField::Genre: return false;  // the number follows the text
    case InfoField::Year: return now.infoYear != sync.year;
    case InfoField::Track: return now.infoTrack != sync.track;
    default: return now.*TextMemberOf(field) != sync.texts[static_cast<std::size_t>(field)];
  }
}

// Gives a name the one value (an info property's value replaces all of the
// name's values); an empty value drops the name.
void SetOnlyValue(TagList& unified, std::string_view name, std::string value) {
  for (auto it = unified.begin(); it != unified.end(); ++it) {
    if (!SameUnifiedName(it->key, name)) continue;
    if (value.empty()) unified.erase(it);
    else it->values = {std::move(value)};
    return;
  }
  if (!value.empty()) unified.push_back({std::string(name), {std::move(value)}});
}

// The unified view with the info properties changed since the last
// agreement in it; none when none changed.
std::optional<TagList> FoldedUnified(const AudioState& state) {
  const TagModelState& tags = TagsOf(state);
  std::size_t i = 0;
  while (i < kInfoFieldCount && !InfoDiffers(static_cast<InfoField>(i), state, tags.infoAtSync)) ++i;
  if (i == kInfoFieldCount) return std::nullopt;
  const ManagedValues now = ManagedValuesOf(state);
  TagList unified = UnifiedTagsOf(tags.family, tags.native);
  for (; i < kInfoFieldCount; ++i) {
    const auto field = static_cast<InfoField>(i);
    if (!InfoDiffers(field, state, tags.infoAtSync)) continue;
    std::string value = InfoValue(field, now);
    // A track number keeps the total a whole "n/t" value had (a Vorbis
    // TRACKNUMBER of "3/12").
    if (field == InfoField::Track && now.track > 0) {
      const std::vector<std::string>* tracks = TagValuesOf(unified, "TRACKNUMBER");
      const std::size_t slash = tracks && !tracks->empty() ? (*tracks)[0].find('/') : std::string::npos;
      if (slash != std::string::npos) value += (*tracks)[0].substr(slash);
    }
    SetOnlyValue(unified, kUnifiedOfField[i], std::move(value));
  }
  return unified;
}

// The native entries with the info properties changed since the last
// agreement folded in, into `out`; false (out untouched) when none changed:
// the state's entries are the current ones as they are.
bool FoldInto(const AudioState& state, TagList& out) {
  std::optional<TagList> unified = FoldedUnified(state);
  if (!unified) return false;
  const TagModelState& tags = TagsOf(state);
  out = NativeTagsWithUnified(tags.family, tags.native, *unified).native;
  return true;
}

// The current native entries: the state's own, or the folded ones in scratch.
const TagList& FoldedView(const AudioState& state, TagList& scratch) {
  return FoldInto(state, scratch) ? scratch : TagsOf(state).native;
}

// Each info property to its unified name's first value, where that changed.
void InfoFromUnified(AudioState& state, const TagList& before, const TagList& after) {
  auto first = [](const TagList& tags, std::string_view name) {
    const std::vector<std::string>* values = TagValuesOf(tags, name);
    return values && !values->empty() ? (*values)[0] : std::string();
  };
  for (std::size_t i = 0; i < kInfoFieldCount; ++i) {
    const auto field = static_cast<InfoField>(i);
    const std::string_view name = kUnifiedOfField[i];
    const std::string value = first(after, name);
    if (field == InfoField::Genre || value == first(before, name)) continue;
    switch (field) {
      case InfoField::Year: state.infoYear = ParseLeadingInteger(value); break;
      case InfoField::Track:
        state.infoTrack = static_cast<std::int16_t>(static_cast<std::uint16_t>(ParseLeadingInteger(value)));
        break;
      default: state.*TextMemberOf(field) = Utf8ToUtf16(value); break;
    }
  }
}

// The whole tag in the fallback family: the unified view in its keys, and
// the info properties the old family had no place for (`before` is its
// unified view). Native keys without a unified name stay in the file's own
// tag, which the writer keeps beside the new one.
void MoveToFallback(const AudioState& state, TagModelState& tags, const TagList& before, TagList unified) {
  const ManagedValues values = ManagedValuesOf(state);
  for (std::size_t i = 0; i < kInfoFieldCount; ++i) {
    const std::string_view name = kUnifiedOfField[i];
    std::string value = InfoValue(static_cast<InfoField>(i), values);
    if (!value.empty() && !TagValuesOf(before, name) && !TagValuesOf(unified, name)) {
      unified.push_back({std::string(name), {std::move(value)}});
    }
  }
  tags.native = NativeTagsWithUnified(tags.fallback, {}, unified).native;
  tags.family = tags.fallback;
  tags.fallback = TagFamily::None;
}

}  // namespace

TagModelState& TagsOf(AudioState& state) {
  if (!state.tagModel) state.tagModel = std::make_unique<TagModelState>();
  return *state.tagModel;
}

const TagModelState& TagsOf(const AudioState& state) {
  static const TagModelState none;
  return state.tagModel ? *state.tagModel : none;
}

std::string_view UnifiedNameOf(InfoField field) { return kUnifiedOfField[static_cast<std::size_t>(field)]; }

void SetReadTags(AudioState& state, TagFamily family, TagList native) {
  TagModelState& tags = TagsOf(state);
  tags.family = family;
  tags.native = std::move(native);
  tags.infoAtSync = ManagedValuesOf(state);  // the fields were read from these entries
}

void SetTagFallback(AudioState& state, TagFamily fallback) { TagsOf(state).fallback = fallback; }

void AddReadPicture(AudioState& state, Picture picture, std::int64_t offset, ZlibPicture zlib) {
  TagModelState& tags = TagsOf(state);
  PictureLocation location;
  location.offset = offset;
  if (offset >= 0) location.zlib = zlib;
  if (offset < 0) {
    location.held = std::move(picture.data);
    picture.size = location.held.size();
  }
  picture.data.clear();
  picture.fileIndex = static_cast<std::int32_t>(tags.locations.size());
  tags.locations.push_back(std::move(location));
  tags.pictures.push_back(std::move(picture));
}

TagList CurrentNativeTags(const AudioState& state) {
  TagList scratch;
  return FoldedView(state, scratch);
}

TagList CurrentUnifiedTags(const AudioState& state) {
  TagList scratch;
  return UnifiedTagsOf(TagsOf(state).family, FoldedView(state, scratch));
}

void CurrentUnifiedTagsInto(const AudioState& state, TagList& unified, TagList* spare) {
  TagList scratch;
  UnifiedTagsInto(TagsOf(state).family, FoldedView(state, scratch), unified, spare);
}

std::vector<std::string> NativeEntriesOf(const AudioState& state, std::string_view key) {
  const TagModelState& tags = TagsOf(state);
  std::vector<std::string> values;
  TagList scratch;
  for (const TagEntry& entry : FoldedView(state, scratch)) {
    if (SameNativeKey(tags.family, entry.key, key)) values.insert(values.end(), entry.values.begin(), entry.values.end());
  }
  return values;
}

std::vector<std::string> SetUnifiedTags(AudioState& state, const TagList& unified) {
  FoldInfoIntoTags(state);
  TagModelState& tags = TagsOf(state);
  const TagList before = UnifiedTagsOf(tags.family, tags.native);
  NativeUpdate update = NativeTagsWithUnified(tags.family, tags.native, unified);
  if (!update.notHeld.empty() && tags.fallback != TagFamily::None) {
    MoveToFallback(state, tags, before, unified);
    update = {tags.native, {}};
  }
  tags.native = std::move(update.native);
  InfoFromUnified(state, before, UnifiedTagsOf(tags.family, tags.native));
  tags.infoAtSync = ManagedValuesOf(state);
  return std::move(update.notHeld);
}

void SetNativeTags(AudioState& state, TagList native) {
  FoldInfoIntoTags(state);
  TagModelState& tags = TagsOf(state);
  const TagList before = UnifiedTagsOf(tags.family, tags.native);
  tags.native = std::move(native);
  InfoFromUnified(state, before, UnifiedTagsOf(tags.family, tags.native));
  tags.infoAtSync = ManagedValuesOf(state);
}

void FoldInfoIntoTags(AudioState& state) {
  std::optional<TagList> unified = FoldedUnified(state);
  if (!unified) return;  // the entries agree with the properties already
  TagModelState& tags = TagsOf(state);
  NativeUpdate update = NativeTagsWithUnified(tags.family, tags.native, *unified);
  // A property the tag has no place for moves the tag to its fallback.
  if (!update.notHeld.empty() && tags.fallback != TagFamily::None) {
    MoveToFallback(state, tags, UnifiedTagsOf(tags.family, tags.native), std::move(*unified));
  } else {
    tags.native = std::move(update.native);
  }
  tags.infoAtSync = ManagedValuesOf(state);
}

bool SetStatePictures(AudioState& state, PictureList pictures) {
  TagModelState& tags = TagsOf(state);
  for (const Picture& picture : pictures) {
    if (picture.fileIndex >= static_cast<std::int32_t>(tags.locations.size())) return false;
    if (picture.fileIndex < 0 && picture.data.empty()) return false;
  }
  if (!pictures.empty() && !FamilyHoldsPictures(tags.family) && FamilyHoldsPictures(tags.fallback)) {
    FoldInfoIntoTags(state);
    const TagList unified = UnifiedTagsOf(tags.family, tags.native);
    MoveToFallback(state, tags, unified, unified);
  }
  for (Picture& picture : pictures) {
    if (!picture.data.empty()) {
      picture.size = picture.data.size();
    } else if (const ReadSnapshot* snapshot = state.readSnapshot.get();
               snapshot && static_cast<std::size_t>(picture.fileIndex) < snapshot->pictures.size()) {
      picture.size = snapshot->pictures[static_cast<std::size_t>(picture.fileIndex)].size;  // the read's image
    }
  }
  tags.pictures = std::move(pictures);
  return true;
}

std::optional<std::vector<std::uint8_t>> PictureDataOf(const AudioState& state, std::size_t index) {
  const TagModelState& tags = TagsOf(state);
  if (index >= tags.pictures.size()) return std::nullopt;
  const Picture& picture = tags.pictures[index];
  if (!picture.data.empty() || picture.fileIndex < 0) return picture.data;
  const PictureLocation& location = tags.locations[static_cast<std::size_t>(picture.fileIndex)];
  if (location.offset < 0) return location.held;
  if (tags.sourcePath.empty()) {
    errno = kFileChangedErrno;
    return std::nullopt;
  }
  auto file = File::OpenForReading(tags.sourcePath);
  if (!file) return std::nullopt;
  const ReadSnapshot* snapshot = state.readSnapshot.get();
  const std::optional<FileStamp> stamp = file->Stamp();
  if (!snapshot || !snapshot->stamp || !stamp || !snapshot->stamp->SameAs(*stamp)) {
    errno = kFileChangedErrno;
    return std::nullopt;
  }
  const bool zlib = location.zlib.storedSize > 0;
  std::vector<std::uint8_t> data;
  try {
    data.resize(zlib ? location.zlib.storedSize : picture.size);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return std::nullopt;
  }
  if (file->ReadAt(location.offset, data.data(), data.size()) != static_cast<std::int64_t>(data.size())) {
    if (errno == 0) errno = EIO;
    return std::nullopt;
  }
  if (!zlib) return data;
  // No more than the read said the image is: the stream comes from the file.
  std::optional<std::vector<std::uint8_t>> inflated =
      InflateZlib(data, location.zlib.skip + static_cast<std::size_t>(picture.size));
  if (!inflated || inflated->size() < location.zlib.skip) {
    errno = EIO;
    return std::nullopt;
  }
  inflated->erase(inflated->begin(), inflated->begin() + static_cast<std::ptrdiff_t>(location.zlib.skip));
  return inflated;
}

void EndTagRead(AudioState& state, const Path& source) {
  TagModelState& tags = TagsOf(state);
  tags.sourcePath = source;
  tags.infoAtSync = ManagedValuesOf(state);
}

}  // namespace audioinfo

namespace audioinfo {

void ForgetPictureLocations(AudioState& state) { TagsOf(state).sourcePath.clear(); }

}  // namespace audioinfo
