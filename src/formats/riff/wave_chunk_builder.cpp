/*
 * Lays out the metadata chunks of a WAVE file from the edited state, set against what was read
 * from the old file. Values that did not change are written as the old items' own bytes, so their
 * encoding, repeats and unknown neighbours survive; changed ones are encoded anew. Edits made by
 * native tag key are worked out first, as a list, and then applied over the items built from the
 * state's fields. The comparison functions at the end tell whether texts, title or cues differ
 * from the old metadata. Cues are numbered from 1 by their place in the list, and those numbers
 * link the cue points to their texts.
 */
#include "formats/riff/wave_chunk_builder.h"

#include <algorithm>
#include <string>

#include "formats/riff/riff_ids.h"
#include "formats/riff/riff_text.h"
#include "model/tag_names.h"
#include "model/tag_state.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

// Clipboard format of plain text, which "DISP" chunks begin with.
constexpr std::uint32_t kClipboardText = 1;

// An absent text and an empty one give the same empty view, so SameText takes them as equal. The
// view borrows from the text and must not outlive it.
std::u16string_view ValueOf(const AutomationString& text) { return text ? std::u16string_view(*text) : u""; }

bool SameText(const AutomationString& a, const AutomationString& b) { return ValueOf(a) == ValueOf(b); }

void WriteZText(ByteWriter& out, const std::string& text) { out.Chars(text).U8(0); }

// Appends the file's items of the id, in file order.
void AppendItemsOf(std::vector<RiffSubChunk>& items, const WaveMetadata& old, FourCC id) {
  for (const RiffSubChunk& item : old.infoItems) {
    if (item.id == id) items.push_back(item);
  }
}

// True for the ids WriteInfoList builds from the state's fields. It keeps those old items from
// being copied a second time with the unmanaged ones.
bool IsManagedInfoId(FourCC id) {
  if (id == kIdItrk || id == kIdIcrd) return true;
  return std::any_of(std::begin(kWaveInfoTexts), std::end(kWaveInfoTexts),
                     [&](const WaveInfoText& row) { return row.id == id; });
}

// The stored bytes are a whole chunk with header, terminator and pad byte, so WriteInfoList can
// put new and old items out alike. An empty text yields no item.
void AppendText(std::vector<RiffSubChunk>& items, FourCC id, const AutomationString& text) {
  ByteWriter out;
  WriteInfoText(out, id, text);
  if (out.size() > 0) items.push_back({id, out.Take()});
}

// A number item: the old items when the value is what they read as.
void AppendNumber(std::vector<RiffSubChunk>& items, FourCC id, std::int32_t value, bool unchanged,
                  const WaveMetadata& old) {
  if (unchanged) {
    // A value that came from elsewhere (the id3 chunk) is not copied in.
    AppendItemsOf(items, old, id);
    return;
  }
  // Zero or less means no number: the old item is dropped and no new one takes its place.
  if (value <= 0) return;
  const std::string digits = std::to_string(value);
  AppendText(items, id, std::u16string(digits.begin(), digits.end()));
}

// The items of an edited key replaced by its new ones: where the first of
// them stood, else at the end of the list.
void ReplaceItems(std::vector<RiffSubChunk>& items, const InfoKeyEdit& edit) {
  std::vector<RiffSubChunk> fresh;
  for (const std::string& value : edit.values) AppendText(fresh, edit.id, Utf8ToUtf16(value));
  auto first = std::find_if(items.begin(), items.end(), [&](const RiffSubChunk& item) { return item.id == edit.id; });
  // Nothing before the first match is erased, so this place still holds afterwards. With INAM,
  // IART, IGNR, IART and one new IART value, place is 1, the erase leaves INAM, IGNR, and the new
  // item goes between them.
  const auto place = static_cast<std::size_t>(first - items.begin());
  std::erase_if(items, [&](const RiffSubChunk& item) { return item.id == edit.id; });
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(place, items.size())), fresh.begin(), fresh.end());
}

// INFO keys are their ids, compared exactly.
bool SameKey(std::string_view a, std::string_view b) { return a == b; }

// An id an INFO item can have: four printable ASCII characters, none of
// the ids that open lists, and not the title, which has a chunk of its own.
bool IsInfoItemId(std::string_view key) {
  // The length must be tested before MakeFourCC, which would pad a short key with blanks and cut a
  // long one.
  if (key.size() != 4 || key == "LIST" || key == "RIFF" || key == "DISP") return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

void WriteInfoText(ByteWriter& out, FourCC id, const AutomationString& text) {
  if (!text) return;
  const std::string bytes = EncodeRiffText(text);
  if (bytes.empty()) return;
  const std::size_t chunk = BeginChunk(out, id);
  WriteZText(out, bytes);
  EndChunk(out, chunk);
}

std::vector<InfoKeyEdit> InfoKeyEditsOf(const AudioState& state, const WaveMetadata& old, Diagnostics& diagnostics) {
  std::vector<InfoKeyEdit> out;
  if (TagsOf(state).family != TagFamily::RiffInfo) return out;
  const SaveEdits& edits = SaveEditsOf(state);
  std::vector<std::string> keys = edits.tagKeys;
  if (edits.allTags) {
    // Keys may now occur twice; the test against the edits already made drops the repeats.
    for (const TagEntry& entry : CurrentNativeTags(state)) keys.push_back(entry.key);
  }
  for (const std::string& key : keys) {
    if (key == "DISP") continue;  // the title chunk's, written from the title
    if (!IsInfoItemId(key)) {
      diagnostics.Note("info-key-not-written", -1, [&] { return "no INFO item can have the id \"" + key + "\""; });
      continue;
    }
    const FourCC id = MakeFourCC(key);
    if (std::any_of(out.begin(), out.end(), [&](const InfoKeyEdit& edit) { return edit.id == id; })) continue;
    std::vector<std::string> values = NativeEntriesOf(state, key);
    // Values the file's items already read as leave the items as they are.
    const std::vector<std::string>* read = TagValuesOf(old.infoEntries, key, SameKey);
    // A key the file has is skipped when its values are equal, and one it lacks when there is
    // nothing to add. A key the file has but that now has no values goes through as an empty edit,
    // which removes its items.
    if (read ? *read == values : values.empty()) continue;
    out.push_back({id, std::move(values)});
  }
  return out;
}

void WriteInfoList(ByteWriter& out, const AudioState& state, const WaveMetadata& old,
                   const std::vector<InfoKeyEdit>& keyEdits) {
  std::vector<RiffSubChunk> items;
  for (const WaveInfoText& row : kWaveInfoTexts) {
    if (SameText(state.*row.state, old.*row.metadata)) {
      // Copies every old item of the id, repeats included, while a changed text leaves just one.
      AppendItemsOf(items, old, row.id);
    } else {
      AppendText(items, row.id, state.*row.state);
    }
  }
  AppendNumber(items, kIdItrk, state.infoTrack, state.infoTrack == old.infoTrack, old);
  AppendNumber(items, kIdIcrd, state.infoYear, state.infoYear == old.infoYear, old);
  for (const RiffSubChunk& item : old.infoItems) {
    if (!IsManagedInfoId(item.id)) items.push_back(item);
  }
  // Applied last, so an edit by key wins over what the fields gave for the same id.
  for (const InfoKeyEdit& edit : keyEdits) ReplaceItems(items, edit);
  // An empty list is no list.
  if (items.empty()) return;
  const std::size_t list = BeginList(out, kFourCCList, kIdInfo);
  for (const RiffSubChunk& item : items) out.Raw(item.bytes);
  EndChunk(out, list);
}

// "Song" gives 4 bytes of format and 5 of text, so size 9 and a pad byte. An absent or empty title
// writes no chunk.
void WriteTitleChunk(ByteWriter& out, const AutomationString& title) {
  const std::string bytes = EncodeRiffText(title);
  if (bytes.empty()) return;
  const std::size_t disp = BeginChunk(out, kIdDisp);
  out.Le32(kClipboardText);
  WriteZText(out, bytes);
  EndChunk(out, disp);
}

void WriteCueChunk(ByteWriter& out, CueList& cues) {
  const std::int32_t count = cues.cueCount();
  if (count == 0) return;
  const std::size_t chunk = BeginChunk(out, kIdCue);
  out.Le32(static_cast<std::uint32_t>(count));
  for (std::int32_t k = 1; k <= count; ++k) {
    // Cues are reached by selecting them, which is why the list is not const; the last cue is left
    // selected.
    cues.SelectCue(k);
    const CuePoint& cue = *cues.current();
    // Each point takes 24 bytes after the 4 of the count, so two cues make a chunk of size 52. The
    // number k is what WriteAdtlList writes to refer to this point.
    out.Le32(static_cast<std::uint32_t>(k)).Le32(cue.position).Le32(kIdData).Le32(0).Le32(0).Le32(cue.position);
  }
  EndChunk(out, chunk);
}

void WriteAdtlList(ByteWriter& out, CueList& cues, const std::vector<RiffSubChunk>& otherAdtlItems) {
  const std::int32_t count = cues.cueCount();
  // Items of other kinds keep the list alive even when there are no cues.
  if (count == 0 && otherAdtlItems.empty()) return;

  const std::size_t list = BeginList(out, kFourCCList, kIdAdtl);
  for (std::int32_t k = 1; k <= count; ++k) {
    cues.SelectCue(k);
    const CuePoint& cue = *cues.current();
    // Written for each cue, with or without text, since the cue's length and language codes are
    // stored here.
    const std::size_t ltxt = BeginChunk(out, kIdLtxt);
    out.Le32(static_cast<std::uint32_t>(k)).Le32(static_cast<std::uint32_t>(cue.length)).Le32(kIdRgn);
    out.Le16(static_cast<std::uint16_t>(cue.country)).Le16(static_cast<std::uint16_t>(cue.language));
    out.Le16(static_cast<std::uint16_t>(cue.dialect)).Le16(static_cast<std::uint16_t>(cue.codePage));
    out.Le32(0);
    if (cue.text) WriteZText(out, EncodeRiffText(cue.text));
    EndChunk(out, ltxt);
  }
  auto writeTexts = [&](FourCC id, AutomationString CuePoint::*field) {
    for (std::int32_t k = 1; k <= count; ++k) {
      cues.SelectCue(k);
      const AutomationString& text = cues.current()->*field;
      // Only an absent text is skipped. An empty one still gets a chunk of size 5, the cue number
      // and a zero byte.
      if (!text) continue;
      const std::size_t sub = BeginChunk(out, id);
      out.Le32(static_cast<std::uint32_t>(k));
      WriteZText(out, EncodeRiffText(text));
      EndChunk(out, sub);
    }
  };
  writeTexts(kIdNote, &CuePoint::note);
  writeTexts(kIdLabl, &CuePoint::label);
  for (const RiffSubChunk& item : otherAdtlItems) out.Raw(item.bytes);
  EndChunk(out, list);
}

// Makes the same comparisons by which WriteInfoList chooses between old and new items. Edits by
// key are not seen here; InfoKeyEditsOf finds those.
bool SameInfoTexts(const AudioState& state, const WaveMetadata& old) {
  return std::all_of(std::begin(kWaveInfoTexts), std::end(kWaveInfoTexts),
                     [&](const WaveInfoText& row) { return SameText(state.*row.state, old.*row.metadata); }) &&
         state.infoTrack == old.infoTrack && state.infoYear == old.infoYear;
}

bool SameTitle(const AudioState& state, const WaveMetadata& old) { return SameText(state.infoTitle, old.infoTitle); }

bool SameCues(const CueList& cues, const WaveMetadata& old) {
  // Sorts a copy, leaving the old metadata as read. The current cues are not sorted here, so they
  // must already be in SortCues order or equal cues will compare as different.
  CueList sorted = old.cues;
  sorted.SortCues();
  const std::vector<CuePoint>& a = cues.cues();
  const std::vector<CuePoint>& b = sorted.cues();
  // Lists of different lengths are unequal. Unlike SameText, this tells an absent note, label or
  // text from an empty one, as WriteAdtlList does for notes and labels.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CuePoint& x, const CuePoint& y) {
    return x.position == y.position && x.length == y.length && x.language == y.language &&
           x.country == y.country && x.dialect == y.dialect && x.codePage == y.codePage && x.note == y.note &&
           x.label == y.label && x.text == y.text;
  });
}

}  // namespace audioinfo
