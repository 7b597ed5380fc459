// Fuzzes the AIFF reader (chunks, COMM, text chunks, the ID3 chunk, MARK)
// and its save, in memory: read, probe, plan a save of changed fields and
// cues and carry it out on a copy, which must read back with them and save
// again to no change (save_round_trip.h).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/aiff/aiff_writer.h"
#include "model/format_row.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"
#include "patch_in_memory.h"
#include "save_round_trip.h"
#include "platform/byte_source.h"

namespace audioinfo {
const FormatRow& AiffFormatRow();
}

namespace {

using namespace audioinfo;
using fuzz::Check;

// The file after a save of the state; none when the save refused.
std::optional<fuzz::Bytes> Saved(const fuzz::Bytes& bytes, const AudioState& state) {
  MemoryByteSource source(bytes);
  Diagnostics diagnostics;
  AiffSavePlan plan = PlanAiffSave(source, state, diagnostics);
  if (!plan.outcome.ok()) return std::nullopt;
  if (plan.unchanged) return bytes;
  if (!plan.rewrite) return fuzz::Patched(bytes, plan.patches);
  fuzz::Bytes out;
  for (const AiffPiece& piece : plan.pieces) {
    if (piece.from < 0) {
      out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    } else {
      Check(piece.from + piece.length <= static_cast<std::int64_t>(bytes.size()));
      out.insert(out.end(), bytes.begin() + piece.from, bytes.begin() + piece.from + piece.length);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  MemoryByteSource source(bytes);
  const FormatRow& row = AiffFormatRow();
  AudioState state;
  state.diagnostics.Enable(true);
  state.Type = row.type;
  row.read(state, source);
  const bool accepted = state.Type == row.type;
  Check(row.probe(state, source) == (accepted ? 1 : 0));
  if (!accepted) return 0;

  {
    // A save of the file that was read, with nothing changed, changes nothing.
    SaveEdits none;
    none.sameFile = true;
    ScopedSaveEdits scope(state, none);
    const std::optional<fuzz::Bytes> same = Saved(bytes, state);
    Check(!same || *same == bytes);
  }
  state.infoTitle = fuzz::FieldText(bytes);
  state.infoAlbum = u"album";
  state.cues.InsertCueSorted(CuePoint{static_cast<std::uint32_t>(size), 0, 0, 0, 0, 0, {}, u"fuzz", {}});
  // A name the text chunks can't hold moves the tag into a new ID3 chunk.
  if (TagsOf(state).family == TagFamily::Aiff && (size & 1) != 0) {
    TagList tags = CurrentUnifiedTags(state);
    tags.push_back({"BARCODE", {"123"}});
    SetUnifiedTags(state, tags);
  }
  FoldInfoIntoTags(state);  // as dispatch does before a save
  // The tag's kind and its names' values, whatever the order of the items.
  auto tagsOf = [](const AudioState& s) {
    std::map<std::string, std::vector<std::string>> byName;
    for (const TagEntry& entry : CurrentUnifiedTags(s)) byName[entry.key] = entry.values;
    return std::make_pair(TagsOf(s).family, byName);
  };
  auto read = [&](const fuzz::Bytes& saved) {
    AudioState again;
    again.Type = row.type;
    row.read(again, MemoryByteSource(saved));
    return std::make_pair(fuzz::StateAsRead(again), tagsOf(again));
  };
  fuzz::CheckSaveRoundTrip(bytes, state, Saved, read,
                           [&](const AudioState& s) { return std::make_pair(fuzz::StateAsRead(s), tagsOf(s)); });
  return 0;
}
