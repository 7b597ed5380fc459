// The tags at the end of a Musepack file as a save writes them: only the
// fields the caller changed. An APEv2 tag (a version 8 stream always gets
// one) has the changed items replaced and every other item kept; an ID3v1
// tag has the changed fields' bytes replaced and keeps the rest. A stream
// of versions 4 to 7 gets a new ID3v1 tag only when it has no APEv2 tag and
// ID3v1 holds every changed field whole; else the fields go into a new
// APEv2 tag. Both are written from where the old tags began.
#pragma once

#include <bitset>
#include <cstddef>
#include <optional>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "formats/mpc/mpc_stream.h"
#include "formats/tags/id3v1.h"
#include "model/read_snapshot.h"
#include "platform/file.h"
#include "platform/file_patch.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// Which fields the save is to write.
struct MpcFieldEdits {
  std::bitset<kInfoFieldCount> fields;
  bool Changed(InfoField field) const { return fields.test(static_cast<std::size_t>(field)); }
  // Tag entries or pictures changed: they go into an APEv2 tag.
  bool tags = false;
  bool Any() const { return fields.any() || tags; }
  static MpcFieldEdits All() { return {std::bitset<kInfoFieldCount>().set(), false}; }
};

// The object's fields as the file's tags give them: the APEv2 tag's when
// there is one, else the ID3v1 tag's.
void ReadMpcTagText(const MpcStreamInfo& info, AudioState& state);

// The fields whose values in the state differ from what the file's tags read as.
MpcFieldEdits MpcEditsAgainstFile(const MpcStreamInfo& info, const AudioState& state);

// The fields a save of the state writes: of those whose values differ from
// the file's, the ones the caller changed since reading this file (the save
// rule's edits), or all of them for another file.
MpcFieldEdits MpcSaveEdits(const MpcStreamInfo& info, const AudioState& state);

// The ID3v1 fields from the object's text, year, track and genre; a year
// of 0 or less is no year.
void FillMpcTagFields(const AudioState& state, MpcTagFields& tag);

// The 128 bytes of the ID3v1 tag: the comment keeps 30 bytes unless a track
// number is written in its last two.
Id3v1Block BuildMpcTag(const MpcTagFields& tag);

// The patch that puts the edited fields into a file read into info (its old
// ID3v1 block, when it has one); no patches when nothing is to change; none
// when the file's tags can't be saved (a damaged APEv2 tag, a stream shorter
// than its header), with the reason. A field that an ID3v1 tag written
// without an APEv2 tag can't hold whole is noted as "id3v1-field-lost".
std::optional<PatchPlan> PlanMpcTagSave(const MpcStreamInfo& info, const std::optional<Id3v1Block>& oldTag,
                                       const AudioState& state, const MpcFieldEdits& edits, Diagnostics& diagnostics,
                                       std::string& whyNot);

// Writes the state's changed fields into the open file that info was read
// from; the findings go to the state's diagnostics.
WriteOutcome WriteMpcTag(File& file, const MpcStreamInfo& info, AudioState& state);

}  // namespace audioinfo
