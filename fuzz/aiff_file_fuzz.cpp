// Fuzzes the AIFF reader (chunks, COMM, text chunks, the ID3 chunk, MARK)
// and its save, in memory: read, probe, plan a save of changed fields and
// cues, carry it out on a copy, read again, and save again to no change.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/aiff/aiff_writer.h"
#include "model/format_row.h"
#include "model/read_snapshot.h"
#include "patch_in_memory.h"
#include "platform/byte_source.h"

namespace audioinfo {
const FormatRow& AiffFormatRow();
}

namespace {

using namespace audioinfo;
using fuzz::Check;

std::vector<std::uint8_t> Saved(const std::vector<std::uint8_t>& bytes, const AudioState& state, bool& ok) {
  MemoryByteSource source(bytes);
  Diagnostics diagnostics;
  AiffSavePlan plan = PlanAiffSave(source, state, diagnostics);
  ok = plan.outcome.ok();
  if (!ok || plan.unchanged) return bytes;
  if (!plan.rewrite) return fuzz::Patched(bytes, plan.patches);
  std::vector<std::uint8_t> out;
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
  const std::int32_t samples = state.Samples, frequency = state.Frequency;

  bool ok = false;
  {
    // A save of the file that was read, with nothing changed, changes nothing.
    SaveEdits none;
    none.sameFile = true;
    ScopedSaveEdits scope(state, none);
    Check(Saved(bytes, state, ok) == bytes || !ok);
  }
  std::u16string text;
  for (std::size_t i = 0; i < size && i < 40; ++i) text.push_back(static_cast<char16_t>(data[i]));
  state.infoTitle = text;
  state.infoAlbum = u"album";
  state.cues.InsertCueSorted(CuePoint{static_cast<std::uint32_t>(size), 0, 0, 0, 0, 0, {}, u"fuzz", {}});
  const std::vector<std::uint8_t> after = Saved(bytes, state, ok);
  if (!ok) return 0;
  AudioState again;
  again.Type = row.type;
  row.read(again, MemoryByteSource(after));
  Check(again.Type == row.type);
  Check(again.Samples == samples && again.Frequency == frequency);
  Check(Saved(after, again, ok) == after);
  return 0;
}
