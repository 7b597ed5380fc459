// Writing the object's descriptive fields into the ID3 tags of an MPEG audio
// file. The old tags are read in full, and only what changed is replaced.
// An ID3v2 tag that fits the old tag's space is written over it in place;
// one that does not goes into a new copy of the file. The ID3v1 block at the
// end is written in place.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_tag_edits.h"
#include "formats/tags/id3v2_writer.h"
#include "model/read_snapshot.h"
#include "platform/byte_pieces.h"
#include "platform/byte_source.h"
#include "platform/file_patch.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// What a save does to the file: nothing (refused, or nothing changed),
// patches in place, or a new file made of a new tag, a range of the old
// file's bytes and a tail.
struct MpegWritePlan {
  WriteOutcome outcome;  // not ok: nothing is written, and why
  bool rewrite = false;
  PatchPlan patches;     // when not rewrite; empty when nothing changed
  BytePieces head;       // when rewrite: the new ID3v2 tag, its kept frames ranges of the old file
  std::int64_t keepFrom = 0;       // ... then the old bytes [keepFrom, keepTo)
  std::int64_t keepTo = 0;
  std::vector<std::uint8_t> tail;  // ... then the ID3v1 block, if any
  // When rewrite was chosen as the cheaper way for a tag that also fits in
  // place (head is then of the old tag's size): the save in place's patches
  // besides the tag's, for when no new file can be made beside.
  std::optional<PatchPlan> inPlaceInstead;
};

// The whole save in place of a plan with inPlaceInstead: the tag's patches
// (its moved ranges read from the file), then the others. None without
// inPlaceInstead, or when a read fails (errno tells why).
std::optional<PatchPlan> InPlaceInstead(const ByteSource& file, const MpegWritePlan& plan);

// The fields as the object holds them.
Id3Values Id3ValuesOf(const AudioState& state);

// The save of the values into the file's tags of the chosen kind: with Auto
// every kind the file already has, or an ID3v2.3 tag when it has neither,
// and an ID3v2.3 tag beside an ID3v1 tag that can't hold an edited text.
// Only the edited fields are written (the others keep their bytes); a tag
// none of whose fields changes is left as it is, in its version. A file with
// no ID3 tag and no MPEG frame is not written.
// The tag model's edits (`tagEdits`) are made in the ID3v2 tag after the
// fields; with Auto they add an ID3v2 tag beside an ID3v1 tag when they
// change more than the ID3v1 fields.
MpegWritePlan PlanMpegWrite(const ByteSource& file, Mp3TagChoice choice, const Id3Values& values,
                            Diagnostics& diagnostics, const Id3FieldSet& edited = AllId3Fields(),
                            const Id3v2TagEdits* tagEdits = nullptr);

// The ID3 fields of a save's edits.
Id3FieldSet Id3FieldsOf(const SaveEdits& edits);

// The file's bytes after the plan, for saves to memory.
std::vector<std::uint8_t> ApplyMpegWritePlan(ByteSpan file, const MpegWritePlan& plan);

WriteOutcome WriteMpegFile(AudioState& state, const Path& path);

}  // namespace audioinfo
