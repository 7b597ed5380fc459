// The text of an AIFF file and its markers: the text chunks "NAME" (the
// title), "AUTH" (the artist), "(c) " (the copyright) and "ANNO" (the
// comment), an ID3v2 tag in an "ID3 " chunk as peers write AIFF tags, and
// the "MARK" chunk's markers as cue points.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/tags.h"
#include "formats/aiff/aiff_layout.h"
#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_reader.h"

namespace audioinfo {

// An ID3 chunk larger than this (cover art included) is not read.
inline constexpr std::uint32_t kMaxAiffId3Bytes = 64u << 20;
inline constexpr std::size_t kMaxAiffMarkers = 4096;

struct AiffTextChunk {
  std::string_view id;
  AutomationString AudioState::*field;
};
inline constexpr std::array<AiffTextChunk, 4> kAiffTextChunks = {{
    {"NAME", &AudioState::infoTitle},
    {"AUTH", &AudioState::infoArtist},
    {"(c) ", &AudioState::infoCopyright},
    {"ANNO", &AudioState::infoComments},
}};

struct AiffMarker {
  std::uint16_t id = 0;
  std::uint32_t position = 0;  // in sample frames
  std::string name;            // as stored
};

struct AiffMetadata {
  // The first chunk of each text kind, in the order of kAiffTextChunks.
  std::array<std::optional<std::u16string>, kAiffTextChunks.size()> texts;
  std::optional<AiffChunk> id3Chunk;  // the first "ID3 " (or "id3 ") chunk
  std::vector<Id3v2Tag> id3;          // its tags, the first first
  bool id3Damaged = false;            // the chunk holds a tag that can't be read
  std::optional<AiffChunk> markChunk;
  std::vector<AiffMarker> markers;
  bool markDamaged = false;
};

AiffMetadata ReadAiffMetadata(const ByteSource& source, const AiffLayout& layout, Id3v2Bodies bodies,
                              Diagnostics& diagnostics);

// The fields as the object reads them: each from the ID3 tag when it has
// it, the text chunks for the rest.
Id3Values AiffFieldValues(const AiffMetadata& metadata);

// The text chunks as the tag model's entries ("NAME", "AUTH", "(c) ", "ANNO").
TagList AiffTextEntries(const AiffMetadata& metadata);

// The cue points of the markers, in their stored order.
std::vector<CuePoint> AiffCues(const AiffMetadata& metadata);

// The "MARK" chunk's data for the cue points: a marker keeps its old number
// when one of the old markers had its position and name (so the loops of
// "INST" still name it); new markers get numbers after the largest.
std::vector<std::uint8_t> BuildAiffMarkers(const AiffMetadata& metadata, const CueList& cues,
                                           Diagnostics& diagnostics);

}  // namespace audioinfo
