// What the chunks of a WAVE file say: the format, the length of the audio,
// the INFO text, the title and the cue points with their texts. The reader
// takes the values; the writer also takes the bytes of what it keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/cue_list.h"
#include "formats/riff/wave_layout.h"
#include "formats/codecs/codec_registry.h"
#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_native.h"

namespace audioinfo {

// Most cue points taken from one file, whatever its "cue " chunks declare.
// Cues of a later "cue " chunk go after the current cue, so the cap also
// bounds the work of inserting them.
inline constexpr std::int32_t kMaxWaveCues = 16384;
// Most sub-chunks kept in bytes for the writer, per kind.
inline constexpr std::size_t kMaxKeptSubChunks = 4096;

// A sub-chunk as it lies in the file: header, data and pad byte.
struct RiffSubChunk {
  FourCC id = 0;
  std::vector<std::uint8_t> bytes;
};

struct WaveMetadata {
  WaveFormatRecord format{};
  // The size of the last "data" chunk, as far as the file holds it.
  std::uint64_t dataLength = 0;
  // The sample count of the last usable "fact" chunk.
  std::optional<std::uint64_t> factFrames;

  // The texts as the INFO list and "DISP" give them; the names are those of
  // the state's properties.
  AutomationString infoArtist, infoComments, infoCopyright, infoAlbum, infoGenreS, infoEncodedBy, infoComposer,
      infoURL, infoOriginalArtist, infoTitle;
  std::int32_t infoYear = 0;
  std::int16_t infoTrack = 0;
  CueList cues;  // in file order: not yet sorted
  // The fields of the ID3v2 tag in the last "id3 " or "ID3 " chunk that
  // holds one; where that chunk lies.
  std::optional<Id3Values> id3;
  std::optional<RiffChunk> id3Chunk;
  Id3v2NativeTags id3Native;  // its entries and pictures (offsets in the chunk's data)
  // The INFO items and "DISP" as the tag model's entries, in file order.
  TagList infoEntries;
  // The INFO sub-chunks that could not be read as sub-chunks (one that runs
  // past its list ends the list's walk): id and offset.
  std::vector<std::pair<FourCC, std::int64_t>> malformedInfoItems;

  // Counts of the chunks the writer manages, wherever they lie.
  std::size_t infoLists = 0, dispChunks = 0, cueChunks = 0, adtlLists = 0;
  // Kept only when asked for: every INFO sub-chunk in file order, and the
  // sub-chunks of LIST "adtl" that are not cue texts.
  std::vector<RiffSubChunk> infoItems;
  std::vector<RiffSubChunk> otherAdtlItems;
};

// Reads the chunks the layout lists. False when a chunk that must be read
// can't be (a "fmt ", "cue ", "DISP" or text chunk the file cuts short).
bool ReadWaveMetadata(RiffReader& riff, const WaveLayout& layout, WaveMetadata& metadata, Diagnostics& diagnostics,
                      bool keepBytes);

// The texts of the INFO list: id, the state's field and the metadata's.
struct WaveInfoText {
  FourCC id;
  AutomationString AudioState::*state;
  AutomationString WaveMetadata::*metadata;
};
// In the order the writer lays them out; ITRK and ICRD follow them.
extern const WaveInfoText kWaveInfoTexts[9];

// Copies what was read into the state: texts, title and cues (sorted); the
// ID3v2 tag's fields where the INFO list and "DISP" have none. The file's
// tag (the tag model's) is the id3 chunk's when it has one (taggers keep
// the full tag there), else the INFO list and "DISP".
void TakeWaveMetadata(AudioState& state, WaveMetadata& metadata);

}  // namespace audioinfo
