// The ID3v2 tag that some taggers put in a WAVE chunk of its own ("id3 " or
// "ID3 "): its fields fill the ones the INFO list and "DISP" lack, and a
// save that changes a field changes it there too, so that every reader of
// the file sees the change.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "formats/riff/riff_ids.h"
#include "formats/riff/wave_metadata.h"
#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_native.h"
#include "formats/tags/id3v2_tag_edits.h"
#include "platform/bytes.h"

namespace audioinfo {

constexpr bool IsWaveId3Chunk(FourCC id) { return id == kIdId3 || id == kIdId3Upper; }

// The fields of the tags the chunk's data holds; none when it holds no tag
// that can be read. `native`: their tag model entries and pictures too.
std::optional<Id3Values> ReadWaveId3Values(ByteSpan chunkData, Diagnostics& diagnostics,
                                           Id3v2NativeTags* native = nullptr);

// Fills the texts and numbers the metadata's INFO list and "DISP" lack from
// its ID3v2 tag.
void FillFromWaveId3(WaveMetadata& metadata);

// The chunk (header, tag, pad byte) that holds the state's changes to what
// the file read as, every field the caller left alone as the tag has it;
// none when the chunk stays as it is: no field of it changed, or its tag
// can't be read whole (noted). The new tag fills the old one's room when it
// fits. `read` is the metadata as the read left it, the tag's values filled in.
// The tag model's edits (`tagEdits`) are made after the fields'.
std::optional<std::vector<std::uint8_t>> BuildWaveId3Chunk(FourCC id, ByteSpan oldData, const AudioState& state,
                                                           const WaveMetadata& read, Diagnostics& diagnostics,
                                                           const Id3v2TagEdits* tagEdits = nullptr);

// A new chunk of the id (header, tag, pad byte) holding the state's whole
// tag, when the state's tag is an ID3v2 tag that the file does not hold
// yet (a tag moved there from what INFO or the AIFF text chunks can't
// hold, or a save to another file) and the save writes it; none otherwise.
std::optional<std::vector<std::uint8_t>> BuildNewId3Chunk(FourCC id, const AudioState& state,
                                                          Diagnostics& diagnostics);

}  // namespace audioinfo
