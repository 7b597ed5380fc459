/*
 * Turns the bytes of an APEv2 tag into items and state fields, and state fields back into items
 * and bytes. Reading goes from the located place through size, header and item checks to a list of
 * items, and ReadApeTagFields then fills the state from that list. For a save, MergeApeItems
 * combines the old items with the state, InOldItemOrder can restore the old tag's order, and
 * BuildApeTag lays out the bytes. One table of managed fields drives reading, merging and the key
 * test, so the three agree on which keys belong to fields.
 */
#include "formats/tags/apev2.h"

#include <string_view>

#include "formats/tags/apev2_model.h"
#include "formats/tags/managed_fields.h"
#include "formats/tags/tag_text.h"
#include "model/genre_table.h"

namespace audioinfo {
namespace {

constexpr std::uint32_t kVersion2 = 2000;
// Bits of the tag's flags word. BuildApeTag sets this one in header and footer alike when there is
// a header; the next one marks the header alone.
constexpr std::uint32_t kHasHeader = 0x80000000u;
constexpr std::uint32_t kIsHeader = 0x20000000u;
constexpr std::size_t kItemHeaderSize = 8;  // value length and flags
constexpr std::size_t kMaxKeyLength = 255;
constexpr std::int64_t kId3v1TagSize = 128;

// The row order is the order in which MergeApeItems emits the fields. Year and Track name no state
// member here, so the managed-field functions must handle them by their kind.
constexpr ManagedField kFields[] = {
    {"Title", FieldKind::Text, &AudioState::infoTitle},
    {"Artist", FieldKind::Text, &AudioState::infoArtist},
    {"Album", FieldKind::Text, &AudioState::infoAlbum},
    {"Year", FieldKind::Year},
    {"Track", FieldKind::Track},
    {"Genre", FieldKind::Text, &AudioState::infoGenreS},
    {"Comment", FieldKind::Text, &AudioState::infoComments},
    {"Composer", FieldKind::Text, &AudioState::infoComposer},
    {"Copyright", FieldKind::Text, &AudioState::infoCopyright},
    {"Original Artist", FieldKind::Text, &AudioState::infoOriginalArtist},
    {"Weblink", FieldKind::Text, &AudioState::infoURL},
    {"EncodedBy", FieldKind::Text, &AudioState::infoEncodedBy},
};

// The view points into the item's value and holds no longer than the item does. Zero bytes between
// several values stay in it.
std::string_view ValueText(const ApeItem& item) {
  return std::string_view(reinterpret_cast<const char*>(item.value.data()), item.value.size());
}

// The text item of the key, if there is one.
const ApeItem* FindText(std::span<const ApeItem> items, std::string_view key) {
  // The first match wins, and a binary or locator item under the same key is passed over. The
  // pointer returned refers into the caller's items.
  for (const ApeItem& item : items) {
    if (item.IsText() && SameKey(item.key, key)) return &item;
  }
  return nullptr;
}

// Printable ASCII, at least two characters long. A key that fails gets a note in ParseApeItems but
// its item is kept.
bool KeyIsPlain(std::string_view key) {
  for (unsigned char c : key) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return key.size() >= 2;
}

// The genre's number in the table, 12 when it names none.
std::int16_t GenreNumber(std::u16string_view name) {
  for (int genre = 0; genre < kGenreCount; ++genre) {
    std::string_view known = GenreName(genre);
    // Lengths must match before characters are compared. Only A to Z are folded, on both sides, so
    // "ROCK" and "Rock" both compare as "rock".
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < known.size(); ++i) {
      char16_t c = name[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      char k = known[i] >= 'A' && known[i] <= 'Z' ? static_cast<char>(known[i] - 'A' + 'a') : known[i];
      same = c == static_cast<unsigned char>(k);
    }
    if (same) return static_cast<std::int16_t>(genre);
  }
  return GenreOther;
}

// Only records the finding; the caller still has to return its own failure.
void Refused(Diagnostics& diagnostics, std::int64_t offset, const std::string& why) {
  diagnostics.Note("apev2-damaged", offset, why);
}

// Where an APEv2 footer the locator could not place begins: at the end of
// the file or before its ID3v1 tag, a footer whose size runs past the start
// of the file.
std::optional<std::int64_t> UnplacedFooter(const ByteSource& source) {
  // A negative offset, as in a file shorter than a footer, counts as no match, and so does a short
  // read. The buffer limits the magic to 8 characters.
  auto magicAt = [&](std::int64_t at, std::string_view magic) {
    char bytes[8] = {};
    return at >= 0 && source.ReadAt(at, bytes, magic.size()) == static_cast<std::int64_t>(magic.size()) &&
           std::string_view(bytes, magic.size()) == magic;
  };
  const std::int64_t size = source.Size();
  // In a file of 1000 bytes the footer is looked for at 968, then, if "TAG" stands at 872, at 840.
  if (magicAt(size - kApeFooterSize, "APETAGEX")) return size - kApeFooterSize;
  const std::int64_t beforeId3v1 = size - kId3v1TagSize - kApeFooterSize;
  if (magicAt(size - kId3v1TagSize, "TAG") && magicAt(beforeId3v1, "APETAGEX")) return beforeId3v1;
  return std::nullopt;
}

}  // namespace

bool IsApeFieldKey(std::string_view key) {
  for (const ManagedField& field : kFields) {
    if (SameKey(key, field.key)) return true;
  }
  return false;
}

std::optional<std::vector<ApeItem>> ParseApeItems(ByteSpan bytes, std::uint32_t count, Diagnostics& diagnostics,
                                                  std::int64_t offset) {
  // Every item takes at least its 8 header bytes and its key's terminator.
  if (count > bytes.size() / (kItemHeaderSize + 1)) {
    Refused(diagnostics, offset, "the APEv2 tag counts " + std::to_string(count) + " items, more than its bytes hold");
    return std::nullopt;
  }
  std::vector<ApeItem> items;
  // The count comes from the file, so the check above must precede this reservation: 90 bytes
  // allow at most 10 items.
  items.reserve(count);
  ByteCursor c(bytes);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int64_t at = offset + static_cast<std::int64_t>(c.position());
    ApeItem item;
    const std::uint32_t length = c.Le32();
    item.flags = c.Le32();
    ByteSpan rest = bytes.subspan(c.position());
    std::size_t keyLength = 0;
    while (keyLength < rest.size() && keyLength <= kMaxKeyLength && rest[keyLength] != 0) ++keyLength;
    // The scan stops at the zero, at the end of the bytes or at 256 characters. A key of 255
    // characters passes; a longer one, or one without its zero, refuses the whole list, earlier
    // items included.
    if (c.failed() || keyLength >= rest.size() || keyLength > kMaxKeyLength) {
      Refused(diagnostics, at, "an APEv2 item key runs past the tag");
      return std::nullopt;
    }
    item.key = std::string(c.Chars(keyLength));
    c.Skip(1);
    // A negative offset means the bytes have no place in a file. The value then keeps -1, which
    // makes ReadApeTagModel copy picture bytes instead of recording where they are.
    if (offset >= 0) item.valueOffset = offset + static_cast<std::int64_t>(c.position());
    ByteSpan value = c.Take(length);
    if (c.failed()) {
      Refused(diagnostics, at, "the APEv2 item " + item.key + " runs past the tag");
      return std::nullopt;
    }
    if (!KeyIsPlain(item.key)) {
      diagnostics.Note("apev2-key-invalid", at, "an APEv2 item key holds characters keys may not hold; kept as it is");
    }
    // Copied, because the items outlive the buffer that ReadApeTag parses them from.
    item.value.assign(value.begin(), value.end());
    items.push_back(std::move(item));
  }
  if (!c.AtEnd()) {
    diagnostics.Note("apev2-trailing-bytes", offset + static_cast<std::int64_t>(c.position()),
                     "bytes after the last APEv2 item are ignored");
  }
  return items;
}

ApeTagRead ReadApeTag(const ByteSource& source, Diagnostics& diagnostics) {
  ApeTagRead read;
  std::optional<ApeTagPlace> place = LocateApeTag(source);
  if (!place) {
    if (std::optional<std::int64_t> footer = UnplacedFooter(source)) {
      read.damaged = true;
      Refused(diagnostics, *footer, "the APEv2 footer declares a tag larger than the bytes before it");
    }
    return read;
  }
  // Set before the checks so that each early return below reports a damaged tag; it is cleared
  // once the items have parsed. No tag at all leaves both members unset.
  read.damaged = true;
  const std::int64_t itemBytes = place->footer - place->itemsStart;
  // Checked before the buffer is allocated, since the size comes from the file.
  if (place->end - place->start > kMaxApeTagBytes) {
    Refused(diagnostics, place->start, "the APEv2 tag is larger than 64 MiB");
    return read;
  }
  if (place->hasHeader) {
    std::uint8_t header[8] = {};
    if (source.ReadAt(place->start, header, sizeof header) != 8 || std::string_view(reinterpret_cast<char*>(header), 8) != "APETAGEX") {
      Refused(diagnostics, place->start, "the APEv2 footer announces a header that is not there");
      return read;
    }
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(itemBytes));
  if (itemBytes > 0 && source.ReadAt(place->itemsStart, bytes.data(), bytes.size()) != itemBytes) {
    Refused(diagnostics, place->itemsStart, "the APEv2 items can't be read");
    return read;
  }
  // Passing the items' file position makes each valueOffset an offset in the file, not in the
  // buffer.
  std::optional<std::vector<ApeItem>> items = ParseApeItems(bytes, place->itemCount, diagnostics, place->itemsStart);
  if (!items) return read;
  read.damaged = false;
  read.tag = ApeTag{*place, std::move(*items)};
  return read;
}

std::vector<std::uint8_t> BuildApeTag(std::span<const ApeItem> items, bool withHeader) {
  ByteWriter body;
  for (const ApeItem& item : items) {
    body.Le32(static_cast<std::uint32_t>(item.value.size())).Le32(item.flags).Chars(item.key).U8(0).Raw(item.value);
  }
  // The declared size covers the items and the footer but not the header: 100 bytes of items give
  // 132 with or without one.
  const auto size = static_cast<std::uint32_t>(body.size() + kApeFooterSize);
  const auto count = static_cast<std::uint32_t>(items.size());
  const std::uint32_t flags = withHeader ? kHasHeader : 0;
  // Header and footer differ only in the extra flag. Each takes 8 + 4 * 4 + 8 = 32 bytes, which
  // must stay equal to kApeFooterSize.
  auto frame = [&](ByteWriter& w, std::uint32_t extra) {
    w.Chars("APETAGEX").Le32(kVersion2).Le32(size).Le32(count).Le32(flags | extra).Fill(8, 0);
  };
  ByteWriter w;
  w.bytes().reserve(body.size() + 2 * kApeFooterSize);
  if (withHeader) frame(w, kIsHeader);
  w.Raw(body.bytes().data(), body.size());
  frame(w, 0);
  return w.Take();
}

void ReadApeTagFields(std::span<const ApeItem> items, AudioState& state) {
  for (const ManagedField& field : kFields) {
    if (const ApeItem* item = FindText(items, field.key)) SetManagedField(field, ValueText(*item), "APEv2 item", state);
  }
  // Must follow the loop, which may just have set infoGenreS. A field without an item is not
  // touched by the loop, but the genre number is always assigned.
  state.infoGenre = state.infoGenreS ? GenreNumber(*state.infoGenreS) : GenreOther;
  ReadApeTagModel(items, state);
}

std::vector<ApeItem> MergeApeItems(std::span<const ApeItem> oldItems, const AudioState& state) {
  std::vector<ApeItem> merged;
  merged.reserve(oldItems.size() + std::size(kFields));
  for (const ManagedField& field : kFields) {
    const ApeItem* old = FindText(oldItems, field.key);
    std::optional<std::string_view> stored;
    if (old) stored = ValueText(*old);
    // For an unchanged field all old items under its key are copied, repeated ones too, with their
    // flags and spelling.
    if (ManagedFieldUnchanged(field, stored, state)) {
      for (const ApeItem& item : oldItems) {
        if (SameKey(item.key, field.key)) merged.push_back(item);
      }
      continue;
    }
    std::string value = ManagedFieldValue(field, state, stored);
    // At most one new item stands for a changed field. An empty value adds none, which removes the
    // field from the tag.
    if (!value.empty()) merged.push_back(ApeItem{0, std::string(field.key), {value.begin(), value.end()}});
  }
  for (const ApeItem& item : oldItems) {
    // Items under field keys were settled by the loop above; copying them here would bring back
    // removed values or double kept ones.
    if (!IsApeFieldKey(item.key)) merged.push_back(item);
  }
  // Comes last because it compares and replaces items in the merged list, including those just
  // written for the fields.
  ApplyApeTagModelEdits(oldItems, merged, state);
  return merged;
}

std::vector<ApeItem> InOldItemOrder(const std::vector<ApeItem>& old, std::vector<ApeItem> merged) {
  std::vector<ApeItem> ordered;
  ordered.reserve(merged.size());
  std::vector<bool> placed(merged.size(), false);
  for (const ApeItem& was : old) {
    for (std::size_t i = 0; i < merged.size(); ++i) {
      // Each old item claims one merged item, so repeated keys pair off in order. Old Artist,
      // Title with merged Title, Artist, Year gives Artist, Title, Year. The placed test must come
      // first, as a placed item has been moved from.
      if (!placed[i] && SameKey(merged[i].key, was.key)) {
        placed[i] = true;
        ordered.push_back(std::move(merged[i]));
        break;
      }
    }
  }
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (!placed[i]) ordered.push_back(std::move(merged[i]));
  }
  return ordered;
}

}  // namespace audioinfo
