// The tags at the end of a file whose format keeps its text there: an APEv2
// tag, an ID3v1 tag, or an APEv2 tag followed by an ID3v1 tag (WavPack and
// Monkey's Audio files). Reads them, fills the object's fields from them,
// and plans the save: the APEv2 tag with the changed items replaced and
// every other item kept, the ID3v1 tag updated where there is one.
#pragma once

#include <cstdint>
#include <optional>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "formats/tags/apev2.h"
#include "formats/tags/id3v1.h"
#include "platform/byte_source.h"
#include "platform/file.h"
#include "platform/file_patch.h"
#include "platform/write_outcome.h"

namespace audioinfo {

struct EndTags {
  std::int64_t start = 0;       // where the tags begin: one past the audio
  std::int64_t fileLength = 0;
  std::optional<ApeTag> ape;
  bool apeDamaged = false;      // an APEv2 footer whose tag can't be read whole
  std::optional<Id3v1Block> id3v1;
};

// The tags at the end of the source; none begins before floor (the first
// byte of the audio, which a tag never covers).
EndTags ReadEndTags(const ByteSource& source, std::int64_t floor, Diagnostics& diagnostics);

// The object's fields from the APEv2 tag, which holds the text whole; from
// the ID3v1 tag when there is no APEv2 tag; all empty when there is neither.
void ReadEndTagFields(const EndTags& tags, AudioState& state);

struct EndTagSave {
  WriteOutcome outcome;  // refused: nothing is written, and why
  PatchPlan plan;        // empty when the tags already hold the state
};

// The save of the state's fields. The APEv2 tag keeps its header (or its
// lack of one) and every item that is not a changed field's; an ID3v1 tag
// is updated, never added. A file with an ID3v1 tag alone keeps it alone as
// long as it holds the fields whole; a field it can't hold brings an APEv2
// tag before it. A file with no tag gets an APEv2 tag once there is a field
// to write. A damaged APEv2 tag is refused: its items would be lost.
EndTagSave PlanEndTagSave(const EndTags& tags, const AudioState& state, Diagnostics& diagnostics);

// Carries out the save through the journaled in-place writer of the open
// file the tags were read from.
WriteOutcome WriteEndTags(File& file, const EndTags& tags, AudioState& state);

}  // namespace audioinfo
