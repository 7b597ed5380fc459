/*
 * Turns the items of an MP4 item list into text entries and pictures, and edited entries and
 * pictures back into the bytes of a new list. Reading and saving share IlstEntries, so a save
 * compares the state with the same text a read would give, and a key whose values agree keeps its
 * old bytes. On a save the changed keys and the covr item are worked out first; then one pass over
 * the old items copies, replaces or drops each where it stood, and whatever had no place goes at
 * the end. A cover image that can't be had may refuse the save, which is settled before the list
 * itself is put together.
 */
#include "formats/mp4/mp4_ilst_tags.h"

#include <algorithm>
#include <array>

#include "formats/tags/managed_fields.h"
#include "formats/tags/tag_text.h"
#include "model/genre_table.h"
#include "model/read_snapshot.h"
#include "model/tag_family.h"
#include "model/tag_state.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr BoxType kTrkn = MakeBoxType("trkn");
constexpr BoxType kDisk = MakeBoxType("disk");
constexpr BoxType kGnre = MakeBoxType("gnre");
constexpr std::uint32_t kUtf8 = 1, kUtf16 = 2, kGif = 12, kJpeg = 13, kPng = 14, kBmp = 27, kSigned = 21, kUnsigned = 22;

// Items whose values are integers, and the bytes iTunes gives them.
struct IntegerItem {
  BoxType type;
  // In bytes; DataOf uses it unless the item being replaced already holds an integer of a usable
  // size.
  std::size_t width;
};
// The table serves both ways: DataText reads data of kind 0 as a number only for these types, and
// DataOf writes these types as integers instead of UTF-8 text.
constexpr IntegerItem kIntegerItems[] = {
    {MakeBoxType("tmpo"), 2}, {MakeBoxType("cpil"), 1}, {MakeBoxType("rtng"), 1}, {MakeBoxType("pgap"), 1},
    {MakeBoxType("stik"), 1}, {MakeBoxType("hdvd"), 1}, {MakeBoxType("shwm"), 1}, {MakeBoxType("pcst"), 1},
    {MakeBoxType("tves"), 4}, {MakeBoxType("tvsn"), 4}, {MakeBoxType("cnID"), 4}, {MakeBoxType("atID"), 4},
    {MakeBoxType("geID"), 4}, {MakeBoxType("sfID"), 4}, {MakeBoxType("cmID"), 4}, {MakeBoxType("akID"), 1},
    {MakeBoxType("plID"), 8},
};

const IntegerItem* IntegerItemOf(BoxType type) {
  for (const IntegerItem& item : kIntegerItems) {
    if (item.type == type) return &item;
  }
  return nullptr;
}

std::string_view Chars(ByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Reads a big-endian integer of 1 to 8 bytes. A negative signed value is moved to the top of 64
// bits and shifted back, which copies its sign bit down: FF FE gives bits 0xFFFE and a shift of
// 48, so "-2"; unsigned, the same bytes give "65534".
std::string Decimal(ByteSpan value, bool isSigned) {
  if (value.empty() || value.size() > 8) return {};
  std::uint64_t bits = 0;
  for (const std::uint8_t byte : value) bits = (bits << 8) | byte;
  if (isSigned && (value[0] & 0x80) != 0) {
    const unsigned shift = static_cast<unsigned>(64 - 8 * value.size());
    return std::to_string(static_cast<std::int64_t>(bits << shift) >> shift);
  }
  return std::to_string(bits);
}

// The value must have at least 6 bytes, which DataText checks: two are skipped, then come the
// number and the total. 00 00 00 03 00 0C gives "3/12"; a total of 0 gives just "3".
std::string Pair(ByteSpan value) {
  const std::uint16_t number = LoadBe16(value.data() + 2), total = LoadBe16(value.data() + 4);
  return total ? std::to_string(number) + "/" + std::to_string(total) : std::to_string(number);
}

// A data box's value as text; none for one that holds no text.
std::optional<std::string> DataText(BoxType type, const Mp4ItemData& data) {
  // The checks by item type come before the switch on the kind, since the layout of covr, trkn,
  // disk and a two-byte gnre is fixed by the type, whatever kind the box states.
  if (type == kCovr) return std::nullopt;
  if (type == kTrkn || type == kDisk) {
    if (data.value.size() < 6) return std::nullopt;
    return Pair(data.value);
  }
  if (type == kGnre && data.value.size() == 2) {
    const int number = LoadBe16(data.value.data());
    // The stored number counts from 1 and GenreName from 0, so 18 is looked up as 17. A number
    // outside the table is kept as decimal text.
    if (number >= 1 && number <= kGenreCount) return std::string(GenreName(number - 1));
    return std::to_string(number);
  }
  switch (data.kind) {
    case kUtf8: {
      const std::string_view text = Chars(data.value);
      // Bytes that don't pass as UTF-8 are decoded by TextOfUtf8Field and converted, so the model
      // gets UTF-8 in either case.
      return IsUtf8Field(text) ? std::string(text) : Utf16ToUtf8(TextOfUtf8Field(text));
    }
    case kUtf16: return Utf16ToUtf8(DecodeUtf16Be(data.value));
    case kSigned: return data.value.empty() ? std::nullopt : std::optional<std::string>(Decimal(data.value, true));
    case kUnsigned: return data.value.empty() ? std::nullopt : std::optional<std::string>(Decimal(data.value, false));
    case 0:
      // Kind 0 says nothing about the format, so only the types in kIntegerItems are read as
      // numbers. Other such items give no text, and a save then keeps them as they are.
      if (IntegerItemOf(type) && !data.value.empty() && data.value.size() <= 8) return Decimal(data.value, false);
      return std::nullopt;
    default: return std::nullopt;
  }
}

// The stated kind wins; only for other kinds do the first bytes of the image decide. The result is
// empty when neither tells the format.
std::string MimeOf(const Mp4ItemData& data) {
  if (data.kind == kJpeg) return "image/jpeg";
  if (data.kind == kPng) return "image/png";
  if (data.kind == kBmp) return "image/bmp";
  if (data.kind == kGif) return "image/gif";
  const ByteSpan v = data.value;
  if (v.size() >= 3 && v[0] == 0xFF && v[1] == 0xD8 && v[2] == 0xFF) return "image/jpeg";
  if (v.size() >= 4 && v[0] == 0x89 && v[1] == 'P' && v[2] == 'N' && v[3] == 'G') return "image/png";
  if (v.size() >= 2 && v[0] == 'B' && v[1] == 'M') return "image/bmp";
  if (v.size() >= 4 && v[0] == 'G' && v[1] == 'I' && v[2] == 'F' && v[3] == '8') return "image/gif";
  return {};
}

// 0 stands for a format without a kind of its own here; CoverFieldsLost relies on it to report the
// MIME type as lost.
std::uint32_t KindOfMime(std::string_view mime) {
  if (SameKey(mime, "image/jpeg") || SameKey(mime, "image/jpg")) return kJpeg;
  if (SameKey(mime, "image/png")) return kPng;
  if (SameKey(mime, "image/bmp")) return kBmp;
  if (SameKey(mime, "image/gif")) return kGif;
  return 0;
}

// An atom's four bytes as Latin-1; none for a key that is not one.
std::optional<BoxType> AtomOfKey(std::string_view key) {
  const std::u16string wide = Utf8ToUtf16(key);
  if (wide.size() != 4) return std::nullopt;
  BoxType type = 0;
  for (const char16_t c : wide) {
    if (c > 0xFF) return std::nullopt;
    type = (type << 8) | c;
  }
  return type;
}

struct FreeformKey {
  std::string mean, name;
};
// The mean ends at the first colon after the prefix, and further colons belong to the name. In
// "----:com.apple.iTunes:ISRC" that colon is at 21, so the mean is the 16 characters from 5 and
// the name starts at 22. An empty mean or name gives none.
std::optional<FreeformKey> FreeformOfKey(std::string_view key) {
  if (!key.starts_with("----:")) return std::nullopt;
  const std::size_t colon = key.find(':', 5);
  if (colon == std::string_view::npos || colon == 5 || colon + 1 == key.size()) return std::nullopt;
  return FreeformKey{std::string(key.substr(5, colon - 5)), std::string(key.substr(colon + 1))};
}

std::optional<int> GenreNumberOf(std::string_view name) {
  for (int i = 0; i < kGenreCount; ++i) {
    if (SameKey(GenreName(i), name)) return i + 1;
  }
  return std::nullopt;
}

// Writes the lowest bytes of the value, highest first: 300 in a width of 2 becomes 01 2C. The
// counter is tested before it is lowered, so the unsigned index ends at 0 without wrapping into
// the loop.
void Integer(ByteWriter& w, std::int64_t value, std::size_t width) {
  for (std::size_t i = width; i-- > 0;) w.U8(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// The data box of a value for an item of the type (old: the item it replaces).
std::vector<std::uint8_t> DataOf(BoxType type, const std::string& value, const Mp4Item* old) {
  if (type == kTrkn || type == kDisk) {
    const std::size_t slash = value.find('/');
    const auto number = static_cast<std::uint16_t>(std::clamp(ParseLeadingInteger(value), 0, 0xFFFF));
    const auto total = static_cast<std::uint16_t>(
        slash == std::string::npos ? 0 : std::clamp(ParseLeadingInteger(std::string_view(value).substr(slash + 1)), 0, 0xFFFF));
    ByteWriter w;
    w.Be16(0).Be16(number).Be16(total);
    // A trkn value is 8 bytes and a disk value 6: "3/12" as trkn becomes 00 00 00 03 00 0C 00 00.
    if (type == kTrkn) w.Be16(0);
    return Mp4DataBox(0, w.bytes());
  }
  if (type == kGnre) {
    ByteWriter w;
    // The lookup is dereferenced unchecked: ItemOf passes kGnre only when every value has a genre
    // number.
    w.Be16(static_cast<std::uint16_t>(*GenreNumberOf(value)));
    return Mp4DataBox(0, w.bytes());
  }
  if (const IntegerItem* integer = IntegerItemOf(type)) {
    // An integer item that is replaced keeps the width its first data box had, so a tmpo stored in
    // 4 bytes stays at 4 instead of going to the 2 of the table.
    std::size_t width = integer->width;
    if (old && !old->data.empty()) {
      const Mp4ItemData& first = old->data.front();
      const std::size_t size = first.value.size();
      if ((first.kind == kSigned || first.kind == kUnsigned) && (size == 1 || size == 2 || size == 4 || size == 8)) {
        width = size;
      }
    }
    ByteWriter w;
    Integer(w, ParseLeadingInteger(value), width);
    return Mp4DataBox(kSigned, w.bytes());
  }
  return Mp4DataBox(kUtf8, ByteSpan(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
}

std::vector<std::uint8_t> FullBoxOfText(std::string_view text) {
  ByteWriter w;
  w.Be32(0).Chars(text);
  return w.Take();
}

// The item of a key with its values; empty when the key has none or names no item.
std::vector<std::uint8_t> ItemOf(const std::string& key, const std::vector<std::string>& values, const Mp4Item* old) {
  if (values.empty()) return {};
  ByteWriter payload;
  BoxType type = 0;
  if (std::optional<FreeformKey> freeform = FreeformOfKey(key)) {
    type = kFreeform;
    AppendMp4Box(payload, MakeBoxType("mean"), FullBoxOfText(freeform->mean));
    AppendMp4Box(payload, MakeBoxType("name"), FullBoxOfText(freeform->name));
  } else if (std::optional<BoxType> atom = AtomOfKey(key); atom && *atom != kFreeform && *atom != kCovr) {
    type = *atom;
    // A genre ID3v1 has no number for is a text genre.
    if (type == kGnre && !std::all_of(values.begin(), values.end(), [](const std::string& v) { return GenreNumberOf(v).has_value(); })) {
      type = MakeItunesType("gen");
    }
  } else {
    return {};
  }
  for (const std::string& value : values) payload.Raw(DataOf(type, value, old));
  ByteWriter item;
  AppendMp4Box(item, type, payload.bytes());
  return item.Take();
}

// Tells the items the text entries stand for from those a save must copy untouched, even if their
// key is being written.
bool HasText(const Mp4Item& item) {
  return std::any_of(item.data.begin(), item.data.end(),
                     [&](const Mp4ItemData& data) { return DataText(item.type, data).has_value(); });
}

// The keys the edits name whose items don't hold the state's values already.
std::vector<std::string> ChangedKeys(const std::vector<Mp4Item>& items, const AudioState& state,
                                     const SaveEdits& edits) {
  const TagList& native = TagsOf(state).native;
  const TagList inFile = IlstEntries(items);
  std::vector<std::string> keys;
  auto consider = [&](const std::string& key) {
    // The pictures have their own path through CoverItem, so covr is never a text key.
    if (key == "covr" || !edits.TagChanged(key)) return;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    const auto held = std::find_if(inFile.begin(), inFile.end(), [&](const TagEntry& e) { return e.key == key; });
    // Values are compared as whole lists, so their order and number count too. A key missing on
    // one side compares as an empty list.
    if (NativeEntriesOf(state, key) == (held != inFile.end() ? held->values : std::vector<std::string>())) return;
    keys.push_back(key);
  };
  for (const TagEntry& entry : native) consider(entry.key);
  // The second pass finds the keys that were removed from the state: they are only in the file,
  // and would be missed by going through the native entries alone.
  for (const Mp4Item& item : items) {
    if (HasText(item)) consider(Mp4ItemKey(item));
  }
  return keys;
}

// The covr item for the state's pictures; none when an image can't be had.
struct CoverPlan {
  // None leaves the file's covr items as they are, while empty bytes remove them; IlstWithTagEdits
  // depends on the difference.
  std::optional<std::vector<std::uint8_t>> item;  // empty bytes: no pictures
  std::string refusal;
};
CoverPlan CoverItem(const std::vector<Mp4Item>& items, const AudioState& state, const SaveEdits& edits) {
  // The data boxes of every covr item in file order; a picture's fileIndex is looked up in this
  // one list.
  std::vector<const Mp4ItemData*> old;
  for (const Mp4Item& item : items) {
    if (item.type != kCovr) continue;
    for (const Mp4ItemData& data : item.data) old.push_back(&data);
  }
  const PictureList& pictures = TagsOf(state).pictures;
  ByteWriter payload;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    const auto kept = static_cast<std::size_t>(picture.fileIndex);
    // A picture without bytes of its own is copied from its old box if the save is to the same
    // file and size and format still agree. This also keeps the box's kind, which may be 0 where
    // KindOfMime would give another.
    if (picture.fileIndex >= 0 && picture.data.empty() && edits.sameFile && kept < old.size() &&
        old[kept]->value.size() == picture.size && MimeOf(*old[kept]) == picture.mime) {
      payload.Raw(Mp4DataBox(old[kept]->kind, old[kept]->value));
      continue;
    }
    std::optional<std::vector<std::uint8_t>> image =
        picture.data.empty() ? PictureDataOf(state, i) : std::optional<std::vector<std::uint8_t>>(picture.data);
    if (!image || image->empty()) {
      // For another file this yields no item and no refusal, so its covers stay; for the same file
      // the save is refused.
      if (!edits.sameFile) return {};
      return {std::nullopt, "the image of picture " + std::to_string(i) +
                                " can't be read from the file any more: read the file again"};
    }
    payload.Raw(Mp4DataBox(KindOfMime(picture.mime), *image));
  }
  if (pictures.empty()) return {std::vector<std::uint8_t>(), {}};
  ByteWriter item;
  AppendMp4Box(item, kCovr, payload.bytes());
  return {item.Take(), {}};
}

}  // namespace

std::string Mp4ItemKey(const Mp4Item& item) {
  if (item.type == kFreeform) return "----:" + item.mean + ":" + item.name;
  std::u16string latin1;
  // Goes from the highest byte to the lowest, taking each as a Latin-1 character, so a byte such
  // as 0xA9 becomes two bytes of UTF-8.
  for (int shift = 24; shift >= 0; shift -= 8) latin1 += static_cast<char16_t>((item.type >> shift) & 0xFF);
  return Utf16ToUtf8(latin1);
}

TagList IlstEntries(const std::vector<Mp4Item>& items) {
  TagList native;
  for (const Mp4Item& item : items) {
    std::vector<std::string> values;
    for (const Mp4ItemData& data : item.data) {
      if (std::optional<std::string> text = DataText(item.type, data)) values.push_back(std::move(*text));
    }
    if (values.empty()) continue;
    const std::string key = Mp4ItemKey(item);
    // Items with the same key are merged into the entry of the first, with the values in file
    // order.
    auto same = std::find_if(native.begin(), native.end(), [&](const TagEntry& e) { return e.key == key; });
    if (same != native.end()) same->values.insert(same->values.end(), values.begin(), values.end());
    else native.push_back({key, std::move(values)});
  }
  return native;
}

void ReadIlstTags(const std::vector<Mp4Item>& items, AudioState& state) {
  SetReadTags(state, TagFamily::Mp4, IlstEntries(items));
  for (const Mp4Item& item : items) {
    if (item.type != kCovr) continue;
    for (const Mp4ItemData& data : item.data) {
      if (data.value.empty()) continue;
      Picture picture;
      picture.type = PictureFrontCover;
      picture.mime = MimeOf(data);
      picture.size = data.value.size();
      // Only the size and the place in the file are recorded; the image bytes are not copied into
      // the picture here.
      AddReadPicture(state, std::move(picture), data.offset);
    }
  }
}

IlstChange IlstWithTagEdits(const std::vector<Mp4Item>& items, const AudioState& state) {
  const SaveEdits& edits = SaveEditsOf(state);
  const std::vector<std::string> keys = ChangedKeys(items, state, edits);
  CoverPlan cover;
  if (edits.pictures) {
    cover = CoverItem(items, state, edits);
    if (!cover.refusal.empty()) return {std::nullopt, std::move(cover.refusal)};
  }
  // Without a changed key or a cover plan the result has neither list nor refusal, which tells the
  // caller there is nothing to write.
  if (keys.empty() && !cover.item) return {};
  std::vector<bool> written(keys.size(), false);
  bool coverWritten = false;
  ByteWriter payload;
  auto write = [&](std::size_t k, const Mp4Item* old) {
    // Marked even if ItemOf gives no bytes, so a key whose values are gone is dropped and not
    // tried again at the end.
    written[k] = true;
    payload.Raw(ItemOf(keys[k], NativeEntriesOf(state, keys[k]), old));
  };
  for (const Mp4Item& item : items) {
    if (item.type == kCovr && cover.item) {
      if (!coverWritten) payload.Raw(*cover.item);
      coverWritten = true;
      continue;
    }
    // An index of keys.size() means "not changed". Items without text get it too, whatever their
    // key.
    const std::size_t k = HasText(item) ? static_cast<std::size_t>(
                                              std::find(keys.begin(), keys.end(), Mp4ItemKey(item)) - keys.begin())
                                        : keys.size();
    if (k == keys.size()) {
      AppendKeptItem(payload, item);
      continue;
    }
    // Later items of a key already written are left out, because the first one holds all its
    // values.
    if (!written[k]) write(k, &item);
  }
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (!written[k]) write(k, nullptr);
  }
  if (cover.item && !coverWritten) payload.Raw(*cover.item);
  ByteWriter w;
  AppendMp4Box(w, kIlst, payload.bytes());
  return {w.Take(), {}};
}

std::string CoverFieldsLost(const PictureList& pictures) {
  std::string lost;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    std::string fields;
    auto add = [&](std::string_view field) { fields += (fields.empty() ? "" : ", ") + std::string(field); };
    if (picture.type != PictureFrontCover && picture.type != PictureOther) add("type");
    if (!picture.description.empty()) add("description");
    // An empty MIME type is not counted, since there is nothing to lose.
    if (!picture.mime.empty() && KindOfMime(picture.mime) == 0) add("MIME type");
    if (fields.empty()) continue;
    lost += (lost.empty() ? "" : "; ") + ("picture " + std::to_string(i) + ": " + fields);
  }
  return lost;
}

void HoldPicturesAsCovr(AudioState& state) {
  for (Picture& picture : TagsOf(state).pictures) {
    picture.type = PictureFrontCover;
    picture.description.clear();
  }
}

}  // namespace audioinfo
