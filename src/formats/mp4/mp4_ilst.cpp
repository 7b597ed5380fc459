/*
 * Carries the managed text fields, year, track and genre between an MP4's ilst items and the
 * state. ParseIlst splits the box into items, and ReadIlstFields fills the state from them by way
 * of the kFields table. For a save, FieldToWrite compares each field with what the items hold, and
 * BuildIlst makes a new ilst in which changed fields are replaced and other items are copied byte
 * for byte. Reading and comparing share StoredText and GenreOfNumber, so that an untouched field
 * is not taken for a change.
 */
#include "formats/mp4/mp4_ilst.h"

#include <algorithm>
#include <optional>

#include "formats/mp4/mp4_ilst_tags.h"
#include "formats/mp4/mp4_sample_table.h"
#include "formats/tags/managed_fields.h"
#include "model/genre_table.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr BoxType kTrkn = MakeBoxType("trkn");
constexpr BoxType kGnre = MakeBoxType("gnre");
constexpr BoxType kGen = MakeItunesType("gen");
constexpr std::uint32_t kUtf8 = 1;

// An object field and the item that holds it: a four-character item, or a
// freeform item of the iTunes mean and the given name.
struct Mp4Field {
  BoxType type;
  // Filled only for freeform rows, whose type is the same for all of them; Holds then tells them
  // apart by this name.
  std::string_view freeformName;
  ManagedField field;
  // The name under which a save's edits list this field; FieldToWrite looks for it.
  std::string_view property;
};

// The order of this table is the order new items are appended in.
const Mp4Field kFields[] = {
    {MakeItunesType("nam"), {}, {"(c)nam", FieldKind::Text, &AudioState::infoTitle}, "infoTitle"},
    {MakeItunesType("ART"), {}, {"(c)ART", FieldKind::Text, &AudioState::infoArtist}, "infoArtist"},
    {MakeItunesType("alb"), {}, {"(c)alb", FieldKind::Text, &AudioState::infoAlbum}, "infoAlbum"},
    {MakeItunesType("day"), {}, {"(c)day", FieldKind::Year}, "infoYear"},
    {kTrkn, {}, {"trkn", FieldKind::Track}, "infoTrack"},
    {kGen, {}, {"(c)gen", FieldKind::Text, &AudioState::infoGenreS}, "infoGenreS"},
    {MakeItunesType("cmt"), {}, {"(c)cmt", FieldKind::Text, &AudioState::infoComments}, "infoComments"},
    {MakeItunesType("wrt"), {}, {"(c)wrt", FieldKind::Text, &AudioState::infoComposer}, "infoComposer"},
    {MakeBoxType("cprt"), {}, {"cprt", FieldKind::Text, &AudioState::infoCopyright}, "infoCopyright"},
    {MakeItunesType("too"), {}, {"(c)too", FieldKind::Text, &AudioState::infoEncodedBy}, "infoEncodedBy"},
    {kFreeform, "URL", {"URL", FieldKind::Text, &AudioState::infoURL}, "infoURL"},
    {kFreeform, "ORIGINAL ARTIST", {"ORIGINAL ARTIST", FieldKind::Text, &AudioState::infoOriginalArtist}, "infoOriginalArtist"},
};

bool Holds(const Mp4Field& field, const Mp4Item& item) {
  if (item.type != field.type) return false;
  if (field.type != kFreeform) return true;
  return item.mean == kItunesMean && SameKey(item.name, field.freeformName);
}

std::string_view Chars(ByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// trkn: two reserved bytes, the track, the total, two more reserved bytes.
struct TrackPair {
  std::uint16_t track = 0;
  std::uint16_t total = 0;
};
// Six bytes are enough, as the last two reserved ones may be missing: 00 00 00 03 00 0C is track 3
// of 12.
std::optional<TrackPair> TrackOf(const Mp4ItemData& data) {
  if (data.value.size() < 6) return std::nullopt;
  return TrackPair{LoadBe16(data.value.data() + 2), LoadBe16(data.value.data() + 4)};
}

// The item's first value as the text the managed field reads.
std::optional<std::string> StoredText(const Mp4Field& field, const Mp4Item& item) {
  if (item.data.empty()) return std::nullopt;
  const Mp4ItemData& first = item.data.front();
  if (field.type == kTrkn) {
    auto pair = TrackOf(first);
    if (!pair) return std::nullopt;
    // Only the track number becomes text. The total has no place in the field, and NewItem takes
    // it from the old item again.
    return std::to_string(pair->track);
  }
  // Kind 2 marks UTF-16 text; the bytes of other kinds are taken over as they are.
  if (first.kind == 2) return Utf16ToUtf8(DecodeUtf16Be(first.value));
  return std::string(Chars(first.value));
}

// When a field occurs more than once, the first item in file order counts.
const Mp4Item* FirstItem(const std::vector<Mp4Item>& items, const Mp4Field& field) {
  for (const Mp4Item& item : items) {
    if (Holds(field, item)) return &item;
  }
  return nullptr;
}

// The genre text of a gnre item: ID3v1's number plus one.
std::optional<std::string> GenreOfNumber(const Mp4Item& item, std::int16_t* number) {
  if (item.data.empty() || item.data.front().value.size() < 2) return std::nullopt;
  int value = LoadBe16(item.data.front().value.data());
  // The stored number starts at 1, so a stored 18 is genre 17. Zero and numbers past the table
  // give no genre.
  if (value < 1 || value > kGenreCount) return std::nullopt;
  if (number) *number = static_cast<std::int16_t>(value - 1);
  return std::string(GenreName(value - 1));
}

// What the file gives for a field, as the base of FieldToWrite's comparison. A gnre item has to
// count here because ReadIlstFields fills the genre text from it; otherwise a file with only a
// number would seem to have its genre changed at every save.
std::optional<std::string> StoredValue(const std::vector<Mp4Item>& items, const Mp4Field& field) {
  if (const Mp4Item* item = FirstItem(items, field)) return StoredText(field, *item);
  if (field.type == kGen) {
    for (const Mp4Item& item : items) {
      if (item.type == kGnre) return GenreOfNumber(item, nullptr);
    }
  }
  return std::nullopt;
}

void AppendBox(ByteWriter& w, BoxType type, const std::vector<std::uint8_t>& payload) { AppendMp4Box(w, type, payload); }

std::vector<std::uint8_t> DataBox(std::uint32_t kind, ByteSpan value) { return Mp4DataBox(kind, value); }

// The new item of a changed field; empty when the field is now empty.
std::vector<std::uint8_t> NewItem(const Mp4Field& field, const Mp4Item* old, const AudioState& state) {
  std::vector<std::uint8_t> data;
  if (field.type == kTrkn) {
    // The state holds no total, so it is carried over: with 3 of 12 stored, a new track 5 gives 5
    // of 12. Clearing the track writes 0 of 12, and the item goes only when both are 0.
    std::optional<TrackPair> pair = old && !old->data.empty() ? TrackOf(old->data.front()) : std::nullopt;
    std::uint16_t total = pair ? pair->total : 0;
    auto track = static_cast<std::uint16_t>(state.infoTrack > 0 ? state.infoTrack : 0);
    if (track == 0 && total == 0) return {};
    // The old value's bytes (the reserved ones after the total) stay.
    std::vector<std::uint8_t> value;
    if (pair) value.assign(old->data.front().value.begin(), old->data.front().value.end());
    // An old value of 6 or 7 bytes is filled up to the full 8 with zeros, and a longer one keeps
    // its extra bytes.
    if (value.size() < 8) value.resize(8, 0);
    StoreBe16(value.data() + 2, track);
    StoreBe16(value.data() + 4, total);
    data = DataBox(0, value);
  } else {
    std::string text = ManagedFieldValue(field.field, state);
    if (text.empty()) return {};
    data = DataBox(kUtf8, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  ByteWriter payload;
  if (field.type == kFreeform) {
    ByteWriter mean;
    // The leading zero is the box's version and flags, the 4 bytes that FullBoxText steps over
    // when reading.
    mean.Be32(0).Chars(kItunesMean);
    AppendBox(payload, MakeBoxType("mean"), mean.bytes());
    ByteWriter name;
    // A freeform item keeps the spelling of its name.
    name.Be32(0).Chars(old ? std::string_view(old->name) : field.freeformName);
    AppendBox(payload, MakeBoxType("name"), name.bytes());
  }
  // In a freeform item the data box comes last, after mean and name.
  payload.Raw(data.data(), data.size());
  ByteWriter item;
  AppendBox(item, field.type, payload.bytes());
  return item.Take();
}

const Mp4Field* ManagingField(const Mp4Item& item) {
  for (const Mp4Field& field : kFields) {
    if (Holds(field, item)) return &field;
  }
  return nullptr;
}

void AppendKept(ByteWriter& w, const Mp4Item& item) { AppendKeptItem(w, item); }

std::string FullBoxText(ByteSpan payload) { return payload.size() < 4 ? std::string() : std::string(Chars(payload.subspan(4))); }

}  // namespace

void AppendMp4Box(ByteWriter& w, BoxType type, ByteSpan payload) {
  // The size counts the 8-byte header as well: a payload of 10 bytes gives 18.
  w.Be32(static_cast<std::uint32_t>(8 + payload.size())).Be32(type).Raw(payload);
}

std::vector<std::uint8_t> Mp4DataBox(std::uint32_t kind, ByteSpan value) {
  ByteWriter payload;
  // The kind fills the low 24 bits of the first word, and the second word stays 0. ParseIlst steps
  // over these 8 bytes to reach the value.
  payload.Be32(kind).Be32(0).Raw(value);
  ByteWriter w;
  AppendMp4Box(w, kData, payload.bytes());
  return w.Take();
}

// One whose size ran to the end of the old ilst gets its size written out,
// as it may no longer be the last.
void AppendKeptItem(ByteWriter& w, const Mp4Item& item) {
  // The position is taken before the copy, since the size to overwrite is the first field of the
  // copied item and the writer may already hold others.
  const std::size_t at = w.size();
  w.Raw(item.whole);
  if (item.sizeToEnd) w.PatchBe32(at, static_cast<std::uint32_t>(item.whole.size()));
}

std::vector<Mp4Item> ParseIlst(const Mp4Tree& moov, int ilst) {
  std::vector<Mp4Item> items;
  if (ilst < 0) return items;
  for (int child : moov.node(ilst).children) {
    Mp4Item item;
    item.type = moov.node(child).box.type;
    item.whole = moov.Whole(child);
    item.sizeToEnd = moov.node(child).box.sizeToEnd;
    for (int inner : moov.node(child).children) {
      BoxType type = moov.node(inner).box.type;
      ByteSpan payload = moov.Payload(inner);
      if (type == MakeBoxType("mean")) item.mean = FullBoxText(payload);
      if (type == MakeBoxType("name")) item.name = FullBoxText(payload);
      // A data box too short for its 8 leading bytes is left out, so an item can end up with no
      // data; its readers test for that before they take the first value.
      if (type == kData && payload.size() >= 8) {
        const ByteSpan value = payload.subspan(8);
        // The value is a view into the moov's own buffer, so the difference of the pointers is its
        // place there. With a base of 40, a value 100 bytes in gets 140.
        const auto at = static_cast<std::int64_t>(value.data() - moov.bytes().data());
        item.data.push_back({LoadBe32(payload.data()) & 0xFFFFFF, value, moov.base() + at});
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

void ReadIlstFields(const std::vector<Mp4Item>& items, AudioState& state) {
  for (const Mp4Field& field : kFields) {
    if (const Mp4Item* item = FirstItem(items, field)) {
      // An item without a usable value leaves the state's field as it was.
      if (auto text = StoredText(field, *item)) SetManagedField(field.field, *text, "MP4 item", state);
    }
  }
  // Set first, so that the number is defined even when no gnre item can be read.
  state.infoGenre = GenreOther;
  for (const Mp4Item& item : items) {
    if (item.type != kGnre) continue;
    std::int16_t number = GenreOther;
    auto name = GenreOfNumber(item, &number);
    if (!name) continue;
    state.infoGenre = number;
    // A genre in words wins over the number's name. Index 5 is the genre's row in kFields, here
    // and in BuildIlst, so these places must follow when rows are moved.
    if (!FirstItem(items, kFields[5])) state.infoGenreS = Utf8ToUtf16(*name);
    break;
  }
  ReadIlstTags(items, state);
}

// A field is written when the save's edits name it and the state holds it
// otherwise than the file does.
bool FieldToWrite(const std::vector<Mp4Item>& items, const Mp4Field& field, const AudioState& state,
                  EditedProperties edited) {
  // When the save gives a list of edits, a field missing from it is not written even if its value
  // differs. Without a list, the comparison alone decides.
  if (edited && std::find(edited->begin(), edited->end(), field.property) == edited->end()) return false;
  return !ManagedFieldUnchanged(field.field, StoredValue(items, field), state);
}

bool AnyFieldChanged(const std::vector<Mp4Item>& items, const AudioState& state, EditedProperties edited) {
  for (const Mp4Field& field : kFields) {
    if (FieldToWrite(items, field, state, edited)) return true;
  }
  return false;
}

// Goes through the old items in order, so a replaced item keeps its place and unmanaged ones stay
// where they are. A changed field that occurs twice gets one new item at the first place, and the
// second is dropped; an unchanged one keeps both.
std::vector<std::uint8_t> BuildIlst(const std::vector<Mp4Item>& items, const AudioState& state,
                                    EditedProperties edited) {
  bool changed[std::size(kFields)] = {};
  bool written[std::size(kFields)] = {};
  for (std::size_t i = 0; i < std::size(kFields); ++i) changed[i] = FieldToWrite(items, kFields[i], state, edited);
  const bool genreChanged = changed[5];
  ByteWriter payload;
  for (const Mp4Item& item : items) {
    const Mp4Field* field = ManagingField(item);
    // A new genre text replaces ID3v1's number too.
    if (item.type == kGnre && genreChanged) {
      // The new text takes the number's place only when there is no text item to replace;
      // otherwise that item is renewed at its own place. In both cases the gnre item itself is not
      // copied.
      if (!FirstItem(items, kFields[5]) && !written[5]) {
        payload.Raw(NewItem(kFields[5], nullptr, state));
        written[5] = true;
      }
      continue;
    }
    // The field points into kFields, so the difference is its row. The 0 for an unmanaged item is
    // never used, as the next test looks at the field first.
    std::size_t index = field ? static_cast<std::size_t>(field - kFields) : 0;
    if (!field || !changed[index]) {
      AppendKept(payload, item);
      continue;
    }
    if (!written[index]) payload.Raw(NewItem(*field, &item, state));
    // Set even when NewItem gave nothing, so that a cleared field also loses its later duplicates
    // and is not tried again below.
    written[index] = true;
  }
  // Adds changed fields that had no item to replace. A field that is empty gives no bytes here, so
  // no empty item is made.
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    if (changed[i] && !written[i]) payload.Raw(NewItem(kFields[i], nullptr, state));
  }
  ByteWriter w;
  AppendBox(w, kIlst, payload.bytes());
  return w.Take();
}

}  // namespace audioinfo
