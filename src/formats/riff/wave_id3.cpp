/*
 * Carries texts, year and track between a WAVE file's metadata and the ID3v2 tag in its id3 chunk.
 * On a read, the tag's values are decoded and then fill only what INFO and "DISP" left empty. On a
 * save, the state is compared with the metadata as read after that filling, and the differences
 * are laid over the tag's own values before the chunk is rebuilt. A file without such a tag can
 * get a new chunk, built from the tag model's edits alone. Where no chunk results, the builders
 * return none and the caller has nothing to replace or add.
 */
#include "formats/riff/wave_id3.h"

#include <string>

#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_header.h"
#include "formats/tags/id3v2_reader.h"
#include "formats/tags/id3v2_writer.h"
#include "model/tag_state.h"
#include "platform/byte_source.h"
#include "formats/riff/riff_io.h"

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The texts a WAVE file and an ID3v2 tag both hold.
struct Id3Text {
  std::u16string Id3Values::*id3;
  AutomationString AudioState::*state;
  AutomationString WaveMetadata::*metadata;
};
// Both the filling and the rebuild loop over this table, so a text listed here is read from the
// tag and written back to it. Year and track are numbers and are handled apart.
constexpr Id3Text kTexts[] = {
    {&Id3Values::title, &AudioState::infoTitle, &WaveMetadata::infoTitle},
    {&Id3Values::artist, &AudioState::infoArtist, &WaveMetadata::infoArtist},
    {&Id3Values::album, &AudioState::infoAlbum, &WaveMetadata::infoAlbum},
    {&Id3Values::comments, &AudioState::infoComments, &WaveMetadata::infoComments},
    {&Id3Values::composer, &AudioState::infoComposer, &WaveMetadata::infoComposer},
    {&Id3Values::url, &AudioState::infoURL, &WaveMetadata::infoURL},
    {&Id3Values::encodedBy, &AudioState::infoEncodedBy, &WaveMetadata::infoEncodedBy},
    {&Id3Values::copyright, &AudioState::infoCopyright, &WaveMetadata::infoCopyright},
    {&Id3Values::genreText, &AudioState::infoGenreS, &WaveMetadata::infoGenreS},
    {&Id3Values::originalArtist, &AudioState::infoOriginalArtist, &WaveMetadata::infoOriginalArtist},
};

// The text up to its first zero character. An absent text and an empty one both give an empty
// view, so they compare as equal. The view points into `text`, which must outlive it.
std::u16string_view ValueOf(const AutomationString& text) {
  if (!text) return {};
  std::u16string_view view = *text;
  return view.substr(0, view.find(u'\0'));
}

// The tags of the chunk's data, their frame bodies loaded; none when a tag
// that is there can't be read.
std::optional<std::vector<Id3v2Tag>> ReadTags(const MemoryByteSource& source, Id3v2Bodies bodies,
                                              Diagnostics& diagnostics) {
  // No tag at all gives an empty list, not none, so callers test for both.
  std::vector<Id3v2Tag> tags;
  for (const Id3v2Place& place : LocateId3v2Tags(source, diagnostics)) {
    std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, place, bodies, diagnostics);
    // One unreadable tag rejects them all: a save replaces the whole chunk, and a partial list
    // would lose that tag's frames.
    if (!tag) return std::nullopt;
    tags.push_back(std::move(*tag));
  }
  return tags;
}

// A chunk of the id around the tag (header, tag, pad byte).
Bytes ChunkHolding(FourCC id, const Bytes& tag) {
  ByteWriter out;
  const std::size_t chunk = BeginChunk(out, id);
  out.Raw(tag);
  EndChunk(out, chunk);
  return out.Take();
}

}  // namespace

std::optional<Id3Values> ReadWaveId3Values(ByteSpan chunkData, Diagnostics& diagnostics, Id3v2NativeTags* native) {
  const MemoryByteSource source(chunkData);
  std::optional<std::vector<Id3v2Tag>> tags = ReadTags(source, Id3v2Bodies::Fields, diagnostics);
  if (!tags || tags->empty()) return std::nullopt;
  // Written only on success; on an early return the caller's object is untouched.
  if (native) *native = ReadId3v2NativeTags(*tags);
  return Id3v2Values(ReadStackedId3v2Fields(*tags).fields);
}

void FillFromWaveId3(WaveMetadata& metadata) {
  if (!metadata.id3) return;
  const Id3Values& tag = *metadata.id3;
  for (const Id3Text& text : kTexts) {
    AutomationString& field = metadata.*text.metadata;
    // INFO and "DISP" win over the tag. An empty tag text is not copied, so an absent field stays
    // absent.
    if (ValueOf(field).empty() && !(tag.*text.id3).empty()) field = tag.*text.id3;
  }
  if (metadata.infoYear == 0) metadata.infoYear = tag.year;
  // Keeps the low 16 bits: a track of 70000 becomes 4464.
  if (metadata.infoTrack == 0) metadata.infoTrack = static_cast<std::int16_t>(static_cast<std::uint16_t>(tag.track));
}

std::optional<Bytes> BuildWaveId3Chunk(FourCC id, ByteSpan oldData, const AudioState& state, const WaveMetadata& read,
                                       Diagnostics& diagnostics, const Id3v2TagEdits* tagEdits) {
  if (!read.id3) return std::nullopt;
  // A field the caller left alone keeps the tag's own value, which INFO may override.
  Id3Values values = *read.id3;
  bool changed = false;
  for (const Id3Text& text : kTexts) {
    // Compared with what the read gave the caller, not with the tag. If INFO says "A" and the tag
    // "B", a state still holding "A" leaves "B" in the tag, while "C" replaces it. A cleared text
    // counts as a change and empties the tag's value.
    if (ValueOf(state.*text.state) == ValueOf(read.*text.metadata)) continue;
    values.*text.id3 = std::u16string(ValueOf(state.*text.state));
    changed = true;
  }
  if (state.infoYear != read.infoYear) {
    values.year = state.infoYear;
    changed = true;
  }
  // Both sides went through the same 16-bit narrowing, so a tag's larger track number is no change
  // and stays as the tag has it.
  if (state.infoTrack != read.infoTrack) {
    values.track = state.infoTrack;
    changed = true;
  }
  const bool tagEdited = tagEdits && tagEdits->Any();
  if (!changed && !tagEdited) return std::nullopt;

  const MemoryByteSource source(oldData);
  // The rebuild needs all frame bodies, where the read asked for those of the fields only.
  std::optional<std::vector<Id3v2Tag>> tags = ReadTags(source, Id3v2Bodies::All, diagnostics);
  if (!tags || tags->empty()) {
    diagnostics.Note("id3-chunk-kept", -1, "the ID3v2 tag of the WAV file's id3 chunk can't be read whole: it keeps its old values");
    return std::nullopt;
  }
  // The tag keeps its version (ID3v2.3 or 2.4), as in MPEG files.
  const Id3v2BuildOptions options{.edited = AllId3Fields(), .version = Id3v2VersionToWrite(*tags)};
  Id3v2OutFrames list = BuildId3v2FrameList(*tags, values, diagnostics, options);
  if (tagEdited) list = ApplyId3v2TagEdits(std::move(list), options.version, *tagEdits, diagnostics);
  const Bytes frames = JoinedId3v2Frames(list);
  const std::size_t room = oldData.size();
  // The size passed counts header, frames and padding. With a 10-byte header and 1000 bytes of old
  // data, up to 990 bytes of frames are assembled to 1000 again; 991 bytes take the other branch
  // and get fresh padding.
  std::optional<Bytes> tag =
      frames.size() + kId3v2HeaderSize <= room
          ? AssembleId3v2Tag(frames, room, options.version)
          : AssembleId3v2Tag(frames, frames.size() + kId3v2HeaderSize + Id3v2PaddingFor(frames.size()), options.version);
  if (!tag) {
    diagnostics.Note("id3-chunk-kept", -1, "the new ID3v2 tag would be larger than its size field can say: the id3 chunk keeps its old values");
    return std::nullopt;
  }
  return ChunkHolding(id, *tag);
}

std::optional<Bytes> BuildNewId3Chunk(FourCC id, const AudioState& state, Diagnostics& diagnostics) {
  std::optional<Id3v2TagEdits> edits = Id3v2TagEditsOf(state, diagnostics);
  // Tested before allKeys is set below, so the answer rests on the edits as they came from the
  // state.
  if (!edits || !edits->Any()) return std::nullopt;
  // Every entry goes into the new tag, whichever changed.
  edits->allKeys = true;
  if (edits->entries.empty() && edits->pictureList.empty()) return std::nullopt;
  const Bytes frames = JoinedId3v2Frames(ApplyId3v2TagEdits({}, kNewChunkId3v2Version, *edits, diagnostics));
  // Entries may still yield no frames; a tag of padding alone is not added.
  if (frames.empty()) return std::nullopt;
  std::optional<Bytes> tag = AssembleId3v2Tag(frames, frames.size() + kId3v2HeaderSize + Id3v2PaddingFor(frames.size()),
                                              kNewChunkId3v2Version);
  if (!tag) {
    diagnostics.Note("id3-chunk-not-added", -1, "the new ID3v2 tag would be larger than its size field can say: it is not added");
    return std::nullopt;
  }
  return ChunkHolding(id, *tag);
}

}  // namespace audioinfo
