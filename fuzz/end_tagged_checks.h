// The checks of the fuzz targets of WavPack and Monkey's Audio files, whose
// text is in the APEv2 and ID3v1 tags at the end: the input read as the
// format, the fields changed and saved on a copy, which must read back with
// them (save_round_trip.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ape/ape_header.h"
#include "formats/wavpack/wavpack_stream.h"
#include "model/format_row.h"
#include "model/read_snapshot.h"
#include "patch_in_memory.h"
#include "save_round_trip.h"
#include "platform/byte_source.h"

namespace audioinfo {
const FormatRow& WavPackFormatRow();
const FormatRow& ApeFormatRow();
}

namespace audioinfo::fuzz {

// The tags as the format's reader finds them; false when it refuses the bytes.
inline bool TagsOf(const FormatRow& row, const ByteSource& source, EndTags& tags) {
  Diagnostics diagnostics;
  if (row.type == FileTypeWavPack) {
    WavPackStreamInfo info;
    if (!ReadWavPackStream(source, info, diagnostics)) return false;
    tags = info.tags;
    return true;
  }
  ApeStreamInfo info;
  if (!ReadApeStream(source, info, diagnostics)) return false;
  tags = info.tags;
  return true;
}

// The file after a save of the state; none when the save refused.
inline std::optional<Bytes> Saved(const FormatRow& row, const Bytes& bytes, const AudioState& state) {
  MemoryByteSource source(bytes);
  EndTags tags;
  Check(TagsOf(row, source, tags));
  Diagnostics diagnostics;
  EndTagSave save = PlanEndTagSave(tags, state, diagnostics);
  if (!save.outcome.ok()) return std::nullopt;
  for (const FilePatch& patch : save.plan.patches) Check(patch.offset >= tags.start);
  return fuzz::Patched(bytes, save.plan);
}

inline void FuzzAs(const FormatRow& row, const Bytes& bytes) {
  MemoryByteSource source(bytes);
  AudioState state;
  state.diagnostics.Enable(true);
  state.Type = row.type;
  row.read(state, source);
  const bool accepted = state.Type == row.type;
  Check(row.probe(state, source) == (accepted ? 1 : 0));
  if (!accepted) return;
  {
    // A save of the file that was read, with nothing changed, changes nothing.
    SaveEdits none;
    none.sameFile = true;
    ScopedSaveEdits scope(state, none);
    const std::optional<Bytes> same = Saved(row, bytes, state);
    Check(!same || *same == bytes);
  }
  state.infoTitle = u"A title longer than the thirty bytes ID3v1 holds";
  state.infoYear = static_cast<std::int32_t>(bytes.size());
  state.infoComments = FieldText(bytes);
  auto read = [&](const Bytes& saved) {
    AudioState again;
    again.Type = row.type;
    row.read(again, MemoryByteSource(saved));
    return StateAsRead(again);
  };
  CheckSaveRoundTrip(
      bytes, state, [&](const Bytes& file, const AudioState& s) { return Saved(row, file, s); }, read,
      [](const AudioState& s) { return StateAsRead(s); });
}

}  // namespace audioinfo::fuzz
