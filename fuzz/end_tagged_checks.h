// The checks of the fuzz targets of WavPack and Monkey's Audio files, whose
// text is in the APEv2 and ID3v1 tags at the end: the input read as the
// format, the fields changed and saved on a copy, the copy read again and
// saved again to no change.
#pragma once

#include <cstdint>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ape/ape_header.h"
#include "formats/wavpack/wavpack_stream.h"
#include "model/format_row.h"
#include "model/read_snapshot.h"
#include "patch_in_memory.h"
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

inline std::vector<std::uint8_t> Saved(const FormatRow& row, const std::vector<std::uint8_t>& bytes,
                                const AudioState& state, bool& ok) {
  MemoryByteSource source(bytes);
  EndTags tags;
  Check(TagsOf(row, source, tags));
  Diagnostics diagnostics;
  EndTagSave save = PlanEndTagSave(tags, state, diagnostics);
  ok = save.outcome.ok();
  if (!ok) return bytes;
  for (const FilePatch& patch : save.plan.patches) Check(patch.offset >= tags.start);
  return fuzz::Patched(bytes, save.plan);
}

inline void FuzzAs(const FormatRow& row, const std::vector<std::uint8_t>& bytes) {
  MemoryByteSource source(bytes);
  AudioState state;
  state.diagnostics.Enable(true);
  state.Type = row.type;
  row.read(state, source);
  const bool accepted = state.Type == row.type;
  Check(row.probe(state, source) == (accepted ? 1 : 0));
  if (!accepted) return;
  bool ok = false;
  {
    // A save of the file that was read, with nothing changed, changes nothing.
    SaveEdits none;
    none.sameFile = true;
    ScopedSaveEdits scope(state, none);
    Check(Saved(row, bytes, state, ok) == bytes || !ok);
  }
  state.infoTitle = u"A title longer than the thirty bytes ID3v1 holds";
  state.infoYear = static_cast<std::int32_t>(bytes.size());
  const std::vector<std::uint8_t> after = Saved(row, bytes, state, ok);
  if (!ok) return;
  AudioState again;
  again.Type = row.type;
  row.read(again, MemoryByteSource(after));
  Check(again.Type == row.type && again.Samples == state.Samples && again.Frequency == state.Frequency);
  Check(again.infoTitle == state.infoTitle);
  Check(Saved(row, after, again, ok) == after);
}

}  // namespace audioinfo::fuzz

