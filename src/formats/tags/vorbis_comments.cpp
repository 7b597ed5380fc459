#include "formats/tags/vorbis_comments.h"

#include <array>
#include <limits>

#include "formats/tags/managed_fields.h"
#include "formats/tags/tag_text.h"
#include "formats/tags/vorbis_comment_tags.h"
#include "model/tag_names.h"

namespace audioinfo {
namespace {

constexpr std::uint8_t kCommentPacketType = 3;
constexpr std::string_view kCodecId = "vorbis";

// The order and spelling a save writes.
constexpr ManagedField kFields[] = {
    {"Album", FieldKind::Text, &AudioState::infoAlbum},
    {"Title", FieldKind::Text, &AudioState::infoTitle},
    {"Artist", FieldKind::Text, &AudioState::infoArtist},
    {"Comment", FieldKind::Text, &AudioState::infoComments},
    {"Copyright", FieldKind::Text, &AudioState::infoCopyright},
    {"Genre", FieldKind::Text, &AudioState::infoGenreS},
    {"Composer", FieldKind::Text, &AudioState::infoComposer},
    {"OriginalArtist", FieldKind::Text, &AudioState::infoOriginalArtist},
    {"URL", FieldKind::Text, &AudioState::infoURL},
    {"EncodedBy", FieldKind::Text, &AudioState::infoEncodedBy},
    {"Date", FieldKind::Year},
    {"TrackNumber", FieldKind::Track},
};
// The unified name of each field: a comment under any of its table
// spellings holds the field ("DESCRIPTION" a comment, "YEAR" a date).
constexpr std::string_view kUnifiedNames[] = {
    "ALBUM", "TITLE", "ARTIST", "COMMENT", "COPYRIGHT", "GENRE", "COMPOSER", "ORIGINALARTIST", "WEBSITE", "ENCODEDBY",
    "DATE", "TRACKNUMBER",
};
static_assert(std::size(kUnifiedNames) == std::size(kFields));

// The key of an entry is what comes before its first '='; an entry without
// one has no key and matches nothing.
std::optional<std::string_view> EntryValue(std::string_view entry, std::string_view key) {
  // The size test comes first so that the index of the '=' is in range. For the key "Artist", the
  // entry "Artist=" passes with 7 bytes against 6 and gives an empty value, while "ArtistX=1"
  // fails at index 6. The value returned is a view into the entry.
  if (entry.size() <= key.size() || entry[key.size()] != '=' || !SameKey(entry.substr(0, key.size()), key)) {
    return std::nullopt;
  }
  return entry.substr(key.size() + 1);
}

// The table spellings of each field (a cell of "|"-separated keys), looked
// up once: every entry of every read is matched against them.
const std::array<std::string_view, std::size(kFields)>& FieldCells() {
  static const auto cells = [] {
    std::array<std::string_view, std::size(kFields)> found{};
    for (std::size_t f = 0; f < found.size(); ++f) {
      const TagNameRow* row = TagNameRowOf(kUnifiedNames[f]);
      found[f] = row ? NativeCellOf(*row, TagFamily::Vorbis) : std::string_view();
    }
    return found;
  }();
  return cells;
}

// The value of an entry of the field kFields[f]: its own key or a table spelling.
std::optional<std::string_view> FieldValue(std::string_view entry, std::size_t f) {
  if (auto value = EntryValue(entry, kFields[f].key)) return value;
  std::string_view cell = FieldCells()[f];
  while (!cell.empty()) {
    const std::size_t bar = cell.find('|');
    const std::string_view spelling = cell.substr(0, bar);
    // A part of an "n/t" value ("TRACKNUMBER#1") is the field's own key.
    if (spelling.find('#') == std::string_view::npos) {
      if (auto value = EntryValue(entry, spelling)) return value;
    }
    cell = bar == std::string_view::npos ? std::string_view() : cell.substr(bar + 1);
  }
  return std::nullopt;
}

// The first entry of the field, if there is one.
std::optional<std::string_view> FirstValue(std::span<const std::string_view> entries, std::size_t f) {
  for (std::string_view entry : entries) {
    if (auto value = FieldValue(entry, f)) return value;
  }
  return std::nullopt;
}

// The index in kFields of the field an entry holds; -1 for another key.
int FieldOfEntry(std::string_view entry) {
  for (std::size_t f = 0; f < std::size(kFields); ++f) {
    if (FieldValue(entry, f)) return static_cast<int>(f);
  }
  return -1;
}

}  // namespace

std::optional<VorbisComments> ParseVorbisCommentList(ByteCursor& c, Diagnostics& diagnostics, std::int64_t offset) {
  VorbisComments comments;
  const std::size_t size = c.size();
  const std::uint32_t vendorLength = c.Le32();
  comments.vendor = std::string(c.Chars(vendorLength));
  const std::uint32_t count = c.Le32();
  // Each entry takes at least its four length bytes: a larger count can't be
  // there, and reserving for it would take memory the packet does not hold.
  if (c.failed() || count > c.left() / 4) {
    diagnostics.Note("vorbis-comments-overrun", offset, [&] {
      return "the Vorbis comment header declares more than its " + std::to_string(size) + " bytes hold";
    });
    return std::nullopt;
  }
  comments.entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = c.Le32();
    std::string_view entry = c.Chars(length);
    if (c.failed()) break;
    comments.entries.emplace_back(entry);
  }
  if (c.failed()) {
    diagnostics.Note("vorbis-comments-overrun", offset, "the Vorbis comment header is cut short");
    return std::nullopt;
  }
  return comments;
}

std::optional<VorbisComments> ParseVorbisCommentPacket(ByteSpan packet, Diagnostics& diagnostics,
                                                       std::int64_t offset) {
  ByteCursor c(packet);
  if (c.U8() != kCommentPacketType || !c.Expect(kCodecId)) return std::nullopt;
  std::optional<VorbisComments> comments = ParseVorbisCommentList(c, diagnostics, offset);
  if (!comments) return std::nullopt;
  if ((c.U8() & 1) == 0 || c.failed()) {
    diagnostics.Note("vorbis-comments-overrun", offset, "the Vorbis comment header is cut short or lacks its framing bit");
    return std::nullopt;
  }
  return comments;
}

std::size_t VorbisCommentListSize(const VorbisComments& comments) {
  std::size_t size = 4 + comments.vendor.size() + 4;
  for (const std::string& entry : comments.entries) size += 4 + entry.size();
  return size;
}

std::size_t VorbisCommentPacketSize(const VorbisComments& comments) {
  return 1 + kCodecId.size() + VorbisCommentListSize(comments) + 1;
}

bool AppendVorbisCommentList(ByteWriter& w, const VorbisComments& comments) {
  constexpr std::size_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  if (comments.vendor.size() > kMax32 || comments.entries.size() > kMax32) return false;
  w.Le32(static_cast<std::uint32_t>(comments.vendor.size())).Chars(comments.vendor);
  w.Le32(static_cast<std::uint32_t>(comments.entries.size()));
  for (const std::string& entry : comments.entries) {
    if (entry.size() > kMax32) return false;
    w.Le32(static_cast<std::uint32_t>(entry.size())).Chars(entry);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> BuildVorbisCommentPacket(const VorbisComments& comments,
                                                                  std::size_t padding) {
  ByteWriter w;
  w.bytes().reserve(VorbisCommentPacketSize(comments) + padding);
  w.U8(kCommentPacketType).Chars(kCodecId);
  if (!AppendVorbisCommentList(w, comments)) return std::nullopt;
  w.U8(1);  // the framing bit, the byte completed with zero bits
  w.Fill(padding, 0);
  return w.Take();
}

std::u16string VorbisCommentText(std::string_view value) { return TextOfUtf8Field(value); }

void ReadVorbisCommentFields(std::span<const std::string_view> entries, AudioState& state) {
  for (std::size_t f = 0; f < std::size(kFields); ++f) {
    if (std::optional<std::string_view> value = FirstValue(entries, f)) {
      SetManagedField(kFields[f], *value, "Vorbis comment", state);
    }
  }
  state.infoGenre = GenreOther;
  ReadVorbisCommentTags(entries, state);
}

std::vector<std::string> MergeVorbisComments(std::span<const std::string> oldEntries, const AudioState& state,
                                             PictureHome pictures) {
  std::vector<std::string> merged = MergeVorbisFields(oldEntries, state);
  merged = WithVorbisTagEdits(std::move(merged), state);
  if (auto withPictures = WithVorbisPictureEdits(merged, state, pictures)) return std::move(*withPictures);
  return merged;
}

std::vector<std::string> MergeVorbisFields(std::span<const std::string> oldEntries, const AudioState& state) {
  constexpr std::size_t kCount = std::size(kFields);
  std::vector<std::string_view> views(oldEntries.begin(), oldEntries.end());
  std::array<std::optional<std::string_view>, kCount> stored{};
  std::array<bool, kCount> changed{};
  for (std::size_t f = 0; f < kCount; ++f) {
    stored[f] = FirstValue(views, f);
    changed[f] = !ManagedFieldUnchanged(kFields[f], stored[f], state);
  }
  std::vector<std::string> merged;
  merged.reserve(oldEntries.size() + kCount);
  // Entries stay where they stood; a changed field's first entry takes the
  // new value under its own key spelling, and its repeats go.
  std::array<bool, kCount> written{};
  for (const std::string& entry : oldEntries) {
    const int f = FieldOfEntry(entry);
    if (f < 0 || !changed[static_cast<std::size_t>(f)]) {
      merged.push_back(entry);
      continue;
    }
    const auto index = static_cast<std::size_t>(f);
    if (written[index]) continue;
    written[index] = true;
    const std::string value = ManagedFieldValue(kFields[index], state, stored[index]);
    if (!value.empty()) merged.push_back(entry.substr(0, kFields[index].key.size() + 1) + value);
  }
  // Fields the comments had no entry for come last, in the writer's order.
  for (std::size_t f = 0; f < kCount; ++f) {
    if (!changed[f] || written[f]) continue;
    const std::string value = ManagedFieldValue(kFields[f], state);
    if (!value.empty()) merged.push_back(std::string(kFields[f].key) + "=" + value);
  }
  return merged;
}

}  // namespace audioinfo
