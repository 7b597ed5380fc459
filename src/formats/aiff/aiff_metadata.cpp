/*
 * Turns the text, ID3 and marker chunks of a laid-out AIFF file into one AiffMetadata, and that
 * into fields, tag entries and cue points. ReadAiffMetadata is the step that touches the file; the
 * functions after it work from the struct it returns. BuildAiffMarkers goes the other way, from
 * cue points to MARK data, and needs the markers read earlier to keep their numbers. Damage is
 * recorded in flags rather than ending the read, and the save code refuses edits that would lose
 * what could not be read.
 */
#include "formats/aiff/aiff_metadata.h"

#include <algorithm>

#include "formats/riff/riff_text.h"
#include "formats/tags/id3v2_fields.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

// The declared size may run past the end of the file, so it is clamped first: a chunk claiming 100
// bytes with 40 left gives 40, and one whose data would start past the end gives none. A short
// read also gives an empty result, never a partly filled one.
std::vector<std::uint8_t> ChunkData(const ByteSource& source, const AiffChunk& chunk) {
  const std::int64_t present = std::max<std::int64_t>(
      0, std::min<std::int64_t>(chunk.size, source.Size() - chunk.DataOffset()));
  std::vector<std::uint8_t> data(static_cast<std::size_t>(present));
  if (present > 0 && source.ReadAt(chunk.DataOffset(), data.data(), data.size()) != present) data.clear();
  return data;
}

void ReadId3Chunk(const ByteSource& source, const AiffChunk& chunk, Id3v2Bodies bodies, AiffMetadata& metadata,
                  Diagnostics& diagnostics) {
  // Set before any check, so that a chunk too large or damaged still counts as the file's ID3
  // chunk and a later one is not read in its place.
  metadata.id3Chunk = chunk;
  if (chunk.size > kMaxAiffId3Bytes) {
    diagnostics.Note("id3-chunk-too-large", chunk.offset, "the ID3 chunk is larger than 64 MiB and is not read");
    metadata.id3Damaged = true;
    return;
  }
  const std::vector<std::uint8_t> data = ChunkData(source, chunk);
  const MemoryByteSource inner(data);
  const std::vector<Id3v2Place> places = LocateId3v2Tags(inner, diagnostics);
  if (places.empty()) {
    // An empty chunk, or zero padding, holds no tag: nothing of it is lost.
    metadata.id3Damaged = std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b != 0; });
    return;
  }
  for (const Id3v2Place& place : places) {
    std::optional<Id3v2Tag> tag = ReadId3v2Tag(inner, place, bodies, diagnostics);
    if (!tag) {
      // Tags read before the bad one stay in the list, so the flag, not an empty list, tells that
      // something is missing.
      metadata.id3Damaged = true;
      return;
    }
    metadata.id3.push_back(std::move(*tag));
  }
}

void ReadMarkers(const ByteSource& source, const AiffChunk& chunk, AiffMetadata& metadata,
                 Diagnostics& diagnostics) {
  metadata.markChunk = chunk;
  const std::vector<std::uint8_t> data = ChunkData(source, chunk);
  ByteCursor c(data);
  const std::size_t count = c.Be16();
  for (std::size_t i = 0; i < count && c.ok(); ++i) {
    if (metadata.markers.size() >= kMaxAiffMarkers) {
      diagnostics.Note("too-many-markers", chunk.offset, "more markers than are read; the rest are skipped");
      break;
    }
    AiffMarker marker;
    marker.id = c.Be16();
    marker.position = c.Be32();
    const std::size_t length = c.U8();
    marker.name = std::string(c.Chars(length));
    if ((length & 1) == 0) c.Skip(1);  // the name's count and text are padded to an even length
    // Leaving before the push keeps a half-read marker out of the list; the whole ones before it
    // stay.
    if (c.failed()) break;
    metadata.markers.push_back(std::move(marker));
  }
  if (c.failed() || metadata.markers.size() < std::min(count, kMaxAiffMarkers)) {
    metadata.markDamaged = true;
    diagnostics.Note("markers-cut", chunk.offset, "the MARK chunk holds fewer markers than it counts");
  }
}

}  // namespace

AiffMetadata ReadAiffMetadata(const ByteSource& source, const AiffLayout& layout, Id3v2Bodies bodies,
                              Diagnostics& diagnostics) {
  AiffMetadata metadata;
  for (const AiffChunk& chunk : layout.chunks) {
    for (std::size_t i = 0; i < kAiffTextChunks.size(); ++i) {
      // The first chunk of a kind wins: once its slot is set, a duplicate is passed over.
      if (chunk.Id() == kAiffTextChunks[i].id && !metadata.texts[i]) {
        metadata.texts[i] = DecodeRiffText(ChunkData(source, chunk));
      }
    }
    if ((chunk.Id() == "ID3 " || chunk.Id() == "id3 ") && !metadata.id3Chunk) {
      ReadId3Chunk(source, chunk, bodies, metadata, diagnostics);
    }
    if (chunk.Id() == "MARK" && !metadata.markChunk) ReadMarkers(source, chunk, metadata, diagnostics);
  }
  return metadata;
}

Id3Values AiffFieldValues(const AiffMetadata& metadata) {
  Id3Values v;
  // 12 is the genre that the save code takes as no value; a tag's values replace it along with the
  // rest.
  v.genre = 12;
  if (!metadata.id3.empty()) v = Id3v2Values(ReadStackedId3v2Fields(metadata.id3).fields);
  // Must stay in the order of kAiffTextChunks, since one index serves both.
  std::u16string* chunkFields[] = {&v.title, &v.artist, &v.copyright, &v.comments};
  for (std::size_t i = 0; i < kAiffTextChunks.size(); ++i) {
    if (metadata.texts[i] && chunkFields[i]->empty()) *chunkFields[i] = *metadata.texts[i];
  }
  return v;
}

std::vector<CuePoint> AiffCues(const AiffMetadata& metadata) {
  std::vector<CuePoint> cues;
  cues.reserve(metadata.markers.size());
  for (const AiffMarker& marker : metadata.markers) {
    CuePoint cue;
    cue.position = marker.position;
    // The marker's number has no place in the cue, which is why BuildAiffMarkers has to find it
    // again by position and name.
    cue.label = DecodeRiffText(ByteSpan(reinterpret_cast<const std::uint8_t*>(marker.name.data()), marker.name.size()));
    cues.push_back(std::move(cue));
  }
  return cues;
}

std::vector<std::uint8_t> BuildAiffMarkers(const AiffMetadata& metadata, const CueList& list,
                                           Diagnostics& diagnostics) {
  // Each old marker gives its number away once, so two cues with equal position and name take the
  // numbers of two such markers, not the same one twice.
  std::vector<bool> taken(metadata.markers.size(), false);
  std::uint16_t next = 1;
  for (const AiffMarker& marker : metadata.markers) next = std::max<std::uint16_t>(next, marker.id + 1);
  ByteWriter w;
  const std::size_t count = std::min<std::size_t>(list.cues().size(), 0x7FFF);
  w.Be16(static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const CuePoint& cue = list.cues()[i];
    std::string name = EncodeRiffText(cue.label);
    if (name.size() > 255) {
      diagnostics.Note("marker-name-cut", -1, "an AIFF marker's name holds 255 bytes; the rest is cut");
      // Cut before the search below, so the name is compared in the form it is stored in, whose
      // length must fit one byte.
      name.resize(255);
    }
    if (cue.length != 0 || (cue.note && !cue.note->empty()) || (cue.text && !cue.text->empty())) {
      diagnostics.Note("cue-field-lost", -1, "an AIFF marker holds a position and a name: the cue's length, note "
                                             "and text are not stored");
    }
    std::uint16_t id = 0;
    for (std::size_t j = 0; j < metadata.markers.size() && id == 0; ++j) {
      // The encoded bytes are compared with the stored ones. With old markers 1 and 5, a cue
      // matching the second keeps 5, while a moved or renamed cue matches none and gets 6.
      if (!taken[j] && metadata.markers[j].position == cue.position && metadata.markers[j].name == name) {
        taken[j] = true;
        id = metadata.markers[j].id;
      }
    }
    if (id == 0) id = next < 0x7FFF ? next++ : static_cast<std::uint16_t>(i + 1);
    w.Be16(id).Be32(cue.position).U8(static_cast<std::uint8_t>(name.size())).Chars(name);
    // The name "ab" takes 1 + 2 bytes, so a zero makes it 4; "abc" already fills 4.
    if ((name.size() & 1) == 0) w.U8(0);
  }
  return w.Take();
}

TagList AiffTextEntries(const AiffMetadata& metadata) {
  TagList entries;
  for (std::size_t i = 0; i < kAiffTextChunks.size(); ++i) {
    // Empty texts make no entry, and the ID3 tag plays no part here.
    if (metadata.texts[i] && !metadata.texts[i]->empty()) {
      entries.push_back({std::string(kAiffTextChunks[i].id), {Utf16ToUtf8(*metadata.texts[i])}});
    }
  }
  return entries;
}

}  // namespace audioinfo
