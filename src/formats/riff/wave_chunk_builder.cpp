#include "formats/riff/wave_chunk_builder.h"

#include <algorithm>
#include <string>

#include "formats/riff/riff_ids.h"
#include "formats/riff/riff_text.h"

namespace audioinfo {
namespace {

// Clipboard format of plain text, which "DISP" chunks begin with.
constexpr std::uint32_t kClipboardText = 1;

std::u16string_view ValueOf(const AutomationString& text) { return text ? std::u16string_view(*text) : u""; }

bool SameText(const AutomationString& a, const AutomationString& b) { return ValueOf(a) == ValueOf(b); }

void WriteZText(ByteWriter& out, const std::string& text) { out.Chars(text).U8(0); }

// The last item of the id: the one whose value the reader took.
const RiffSubChunk* LastItem(const WaveMetadata& old, FourCC id) {
  for (auto it = old.infoItems.rbegin(); it != old.infoItems.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

bool IsManagedInfoId(FourCC id) {
  if (id == kIdItrk || id == kIdIcrd) return true;
  return std::any_of(std::begin(kWaveInfoTexts), std::end(kWaveInfoTexts),
                     [&](const WaveInfoText& row) { return row.id == id; });
}

// A number item: the old bytes when the value is what they read as.
void WriteNumberItem(ByteWriter& out, FourCC id, std::int32_t value, bool unchanged, const WaveMetadata& old) {
  if (unchanged) {
    // A value that came from elsewhere (the id3 chunk) is not copied in.
    if (const RiffSubChunk* item = LastItem(old, id)) out.Raw(item->bytes);
    return;
  }
  if (value <= 0) return;
  const std::string digits = std::to_string(value);
  WriteInfoText(out, id, std::u16string(digits.begin(), digits.end()));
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

void WriteInfoList(ByteWriter& out, const AudioState& state, const WaveMetadata& old) {
  const std::size_t list = BeginList(out, kFourCCList, kIdInfo);
  for (const WaveInfoText& row : kWaveInfoTexts) {
    if (SameText(state.*row.state, old.*row.metadata)) {
      if (const RiffSubChunk* item = LastItem(old, row.id)) out.Raw(item->bytes);
    } else {
      WriteInfoText(out, row.id, state.*row.state);
    }
  }
  WriteNumberItem(out, kIdItrk, state.infoTrack, state.infoTrack == old.infoTrack, old);
  WriteNumberItem(out, kIdIcrd, state.infoYear, state.infoYear == old.infoYear, old);
  for (const RiffSubChunk& item : old.infoItems) {
    if (!IsManagedInfoId(item.id)) out.Raw(item.bytes);
  }
  EndChunk(out, list);
  // An empty list is no list.
  if (out.size() == list + kRiffChunkHeaderSize + 4) out.bytes().resize(list);
}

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
    cues.SelectCue(k);
    const CuePoint& cue = *cues.current();
    out.Le32(static_cast<std::uint32_t>(k)).Le32(cue.position).Le32(kIdData).Le32(0).Le32(0).Le32(cue.position);
  }
  EndChunk(out, chunk);
}

void WriteAdtlList(ByteWriter& out, CueList& cues, const std::vector<RiffSubChunk>& otherAdtlItems) {
  const std::int32_t count = cues.cueCount();
  if (count == 0 && otherAdtlItems.empty()) return;

  const std::size_t list = BeginList(out, kFourCCList, kIdAdtl);
  for (std::int32_t k = 1; k <= count; ++k) {
    cues.SelectCue(k);
    const CuePoint& cue = *cues.current();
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

bool SameInfoTexts(const AudioState& state, const WaveMetadata& old) {
  return std::all_of(std::begin(kWaveInfoTexts), std::end(kWaveInfoTexts),
                     [&](const WaveInfoText& row) { return SameText(state.*row.state, old.*row.metadata); }) &&
         state.infoTrack == old.infoTrack && state.infoYear == old.infoYear;
}

bool SameTitle(const AudioState& state, const WaveMetadata& old) { return SameText(state.infoTitle, old.infoTitle); }

bool SameCues(const CueList& cues, const WaveMetadata& old) {
  CueList sorted = old.cues;
  sorted.SortCues();
  const std::vector<CuePoint>& a = cues.cues();
  const std::vector<CuePoint>& b = sorted.cues();
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CuePoint& x, const CuePoint& y) {
    return x.position == y.position && x.length == y.length && x.language == y.language &&
           x.country == y.country && x.dialect == y.dialect && x.codePage == y.codePage && x.note == y.note &&
           x.label == y.label && x.text == y.text;
  });
}

}  // namespace audioinfo
