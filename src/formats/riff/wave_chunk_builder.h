// The chunks the WAV writer manages, laid out as the reader takes them back:
// LIST "INFO", "DISP", "cue " and LIST "adtl". What the user did not change
// keeps the bytes the file held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "formats/riff/wave_metadata.h"
#include "platform/bytes.h"
#include "formats/riff/riff_io.h"

namespace audioinfo {

// A key of the tag model whose INFO items a save rewrites: its id and its
// texts (none: its items go).
struct InfoKeyEdit {
  FourCC id = 0;
  std::vector<std::string> values;
};

// The INFO keys the running save rewrites: those whose entries changed
// (every key, for a save to another file) and differ from what the file's
// items (`old`) read as. None when the state's tag is not the INFO list; a
// key no INFO item can have is left out (noted).
std::vector<InfoKeyEdit> InfoKeyEditsOf(const AudioState& state, const WaveMetadata& old, Diagnostics& diagnostics);

// LIST "INFO": the managed items in their fixed order (the items of a value
// that is what the file's items read as keep their bytes), then the items
// the writer does not manage, in their old order; then each edited key's
// items replaced by its new ones, where the first of them stood, else at
// the end. A value the state holds as it was read but that no item held
// (it came from the id3 chunk) is not written. Nothing when the list would
// be empty.
void WriteInfoList(ByteWriter& out, const AudioState& state, const WaveMetadata& old,
                   const std::vector<InfoKeyEdit>& keyEdits = {});

// One INFO sub-chunk with the text and a zero byte; nothing for an absent
// or empty text.
void WriteInfoText(ByteWriter& out, FourCC id, const AutomationString& text);

// "DISP" with the title; nothing when there is none.
void WriteTitleChunk(ByteWriter& out, const AutomationString& title);

// "cue " from the state's cues, numbered 1 to count in list order; nothing
// without cues. Selecting the cues leaves the last one current.
void WriteCueChunk(ByteWriter& out, CueList& cues);
// LIST "adtl": an "ltxt" for every cue, a "note" and a "labl" for those that
// have one, then the sub-chunks that are not cue texts. Nothing without cues
// or such sub-chunks.
void WriteAdtlList(ByteWriter& out, CueList& cues, const std::vector<RiffSubChunk>& otherAdtlItems);

// True when the state holds what the file's INFO list and "DISP" read as.
bool SameInfoTexts(const AudioState& state, const WaveMetadata& old);
bool SameTitle(const AudioState& state, const WaveMetadata& old);
// True when the state's cues are the file's, field by field, in order.
bool SameCues(const CueList& cues, const WaveMetadata& old);

}  // namespace audioinfo
