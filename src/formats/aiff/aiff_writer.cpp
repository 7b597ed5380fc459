#include "formats/aiff/aiff_writer.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "formats/aiff/aiff_layout.h"
#include "formats/aiff/aiff_metadata.h"
#include "formats/mpeg/id3_writer.h"
#include "formats/riff/riff_text.h"
#include "formats/tags/id3_state.h"
#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_tag_edits.h"
#include "formats/tags/id3v2_writer.h"
#include "model/read_snapshot.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Moving more old bytes than this in place would journal them all: such a
// save writes a new file instead.
constexpr std::int64_t kMaxMovedInPlace = std::int64_t{16} << 20;

// The fields of the text chunks, in the order of kAiffTextChunks.
constexpr InfoField kTextFields[] = {InfoField::Title, InfoField::Artist, InfoField::Copyright,
                                        InfoField::Comments};

Bytes ChunkBytes(std::string_view id, ByteSpan content) {
  ByteWriter w;
  w.Chars(id).Be32(static_cast<std::uint32_t>(content.size())).Raw(content);
  if ((content.size() & 1) != 0) w.U8(0);
  return w.Take();
}

AiffPiece Kept(const AiffChunk& chunk) { return AiffPiece{chunk.offset, chunk.End() - chunk.offset, {}}; }
AiffPiece Fresh(Bytes bytes) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  return AiffPiece{-1, length, std::move(bytes)};
}

// Whether the state has something to write for the field: a text, a year
// or track above 0, a genre of the table.
bool HasValue(const AudioState& state, InfoField field) {
  if (AutomationString AudioState::*text = TextMemberOf(field)) {
    return state.*text && !(state.*text)->empty() && (state.*text)->front() != u'\0';
  }
  if (field == InfoField::Year) return state.infoYear > 0;
  if (field == InfoField::Track) return state.infoTrack > 0;
  return state.infoGenre != 12;
}

// The ID3 tag for the changed fields: over the old chunk's room when it fits.
// The tag model's edits follow the fields'.
std::optional<Bytes> Id3ChunkContent(const AiffMetadata& metadata, const Id3Values& now, const SaveEdits& edits,
                                     const std::optional<Id3v2TagEdits>& tagEdits, Diagnostics& diagnostics) {
  Id3Values own;
  own.genre = 12;
  if (!metadata.id3.empty()) own = Id3v2Values(ReadStackedId3v2Fields(metadata.id3).fields);
  // The tag keeps its version (ID3v2.3 or 2.4), as in MPEG files; a new
  // one for the tag model is ID3v2.4.
  const bool forTagModel = metadata.id3.empty() && tagEdits && tagEdits->Any();
  const Id3v2BuildOptions options{.edited = AllId3Fields(),
                                  .version = forTagModel ? kNewChunkId3v2Version : Id3v2VersionToWrite(metadata.id3)};
  Id3v2OutFrames list = BuildId3v2FrameList(metadata.id3, EditedOnto(own, now, edits), diagnostics, options);
  if (tagEdits && tagEdits->Any()) list = ApplyId3v2TagEdits(std::move(list), options.version, *tagEdits, diagnostics);
  const Bytes frames = JoinedId3v2Frames(list);
  const std::size_t room = metadata.id3Chunk ? metadata.id3Chunk->size : 0;
  if (frames.size() + 10 <= room) return AssembleId3v2Tag(frames, room, options.version);
  return AssembleId3v2Tag(frames, frames.size() + 10 + Id3v2PaddingFor(frames.size()), options.version);
}

struct Planner {
  const ByteSource& source;
  const AudioState& state;
  Diagnostics& diagnostics;
  const SaveEdits& edits;
  AiffLayout layout;
  AiffMetadata metadata;
  Id3Values now;
  std::vector<AiffPiece> pieces;
  std::optional<Id3v2TagEdits> tagEdits;  // when the file's tag is its ID3 chunk's

  bool TagEdited() const { return tagEdits && tagEdits->Any(); }

  bool TextChanged(std::size_t i) const { return edits.Changed(kTextFields[i]); }

  // A changed field with a value that no text chunk of the file holds needs the ID3 tag.
  bool NeedsId3() const {
    for (std::size_t f = 0; f < kInfoFieldCount; ++f) {
      const auto field = static_cast<InfoField>(f);
      if (!edits.Changed(field) || !HasValue(state, field)) continue;
      bool held = false;
      for (std::size_t i = 0; i < kAiffTextChunks.size(); ++i) held |= kTextFields[i] == field && metadata.texts[i];
      if (!held) return true;
    }
    return false;
  }

  void PlaceChunk(const AiffChunk& chunk, bool& textSeen, std::size_t i) {
    if (textSeen || !TextChanged(i)) return pieces.push_back(Kept(chunk));
    textSeen = true;
    const std::string text = EncodeRiffText(state.*kAiffTextChunks[i].field);
    if (text.empty()) return;  // an emptied field takes its chunk away
    pieces.push_back(Fresh(ChunkBytes(chunk.Id(), ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                           text.size()))));
  }

  WriteOutcome Place() {
    std::array<bool, kAiffTextChunks.size()> textSeen{};
    bool id3Seen = false, markSeen = false;
    for (const AiffChunk& chunk : layout.chunks) {
      std::size_t text = kAiffTextChunks.size();
      for (std::size_t i = 0; i < kAiffTextChunks.size(); ++i) {
        if (chunk.Id() == kAiffTextChunks[i].id) text = i;
      }
      if (text < kAiffTextChunks.size()) {
        PlaceChunk(chunk, textSeen[text], text);
      } else if ((chunk.Id() == "ID3 " || chunk.Id() == "id3 ") && !id3Seen && (edits.fields.any() || TagEdited())) {
        id3Seen = true;
        std::optional<Bytes> tag = Id3ChunkContent(metadata, now, edits, tagEdits, diagnostics);
        if (!tag) return WriteOutcome::Refused("the ID3 tag would be larger than its size field can say");
        pieces.push_back(Fresh(ChunkBytes(chunk.Id(), *tag)));
      } else if (chunk.Id() == "MARK" && !markSeen && edits.cues) {
        markSeen = true;
        if (state.cues.cueCount() > 0) {
          pieces.push_back(Fresh(ChunkBytes("MARK", BuildAiffMarkers(metadata, state.cues, diagnostics))));
        }
      } else {
        pieces.push_back(Kept(chunk));
      }
      if (chunk.Id() == "ID3 " || chunk.Id() == "id3 ") id3Seen = true;
      if (chunk.Id() == "MARK") markSeen = true;
    }
    if (!markSeen && edits.cues && state.cues.cueCount() > 0) {
      pieces.push_back(Fresh(ChunkBytes("MARK", BuildAiffMarkers(metadata, state.cues, diagnostics))));
    }
    if (!metadata.id3Chunk && (NeedsId3() || TagEdited())) {
      std::optional<Bytes> tag = Id3ChunkContent(metadata, now, edits, tagEdits, diagnostics);
      if (!tag) return WriteOutcome::Refused("the ID3 tag would be larger than its size field can say");
      pieces.push_back(Fresh(ChunkBytes("ID3 ", *tag)));
    }
    return WriteOutcome::Success();
  }

  // An odd chunk that ended the file without its pad byte gets one when a
  // chunk now follows it.
  void PadCutChunks() {
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      if (pieces[i].from >= 0 && (pieces[i].length & 1) != 0) {
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1, Fresh(Bytes{0}));
      }
    }
  }
};

std::int64_t TotalLength(const std::vector<AiffPiece>& pieces) {
  std::int64_t total = 0;
  for (const AiffPiece& piece : pieces) total += piece.length;
  return total;
}

// Patches for the pieces that are new or moved; none for old bytes that
// stay where they were. False when the moved bytes are too many (or can't
// be read) for a save in place.
bool InPlacePatches(const ByteSource& source, const std::vector<AiffPiece>& pieces, std::int64_t oldLength,
                    PatchPlan& plan) {
  std::int64_t at = 0, moved = 0;
  plan.newLength = TotalLength(pieces);
  for (const AiffPiece& piece : pieces) {
    if (piece.from != at || piece.from < 0) {
      Bytes bytes = piece.bytes;
      if (piece.from >= 0) {
        moved += piece.length;
        if (moved > kMaxMovedInPlace) return false;
        bytes.resize(static_cast<std::size_t>(piece.length));
        if (source.ReadAt(piece.from, bytes.data(), bytes.size()) != piece.length) return false;
      }
      // The bytes past the old end are a patch of their own, written first.
      if (at < oldLength && at + piece.length > oldLength) {
        const auto split = static_cast<std::size_t>(oldLength - at);
        plan.patches.push_back({oldLength, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(split), bytes.end())});
        bytes.resize(split);
      }
      if (!bytes.empty()) plan.patches.push_back({at, std::move(bytes)});
    }
    at += piece.length;
  }
  return true;
}

}  // namespace

AiffSavePlan PlanAiffSave(const ByteSource& source, const AudioState& state, Diagnostics& diagnostics) {
  AiffSavePlan plan;
  std::optional<AiffLayout> layout = ReadAiffLayout(source, diagnostics);
  if (!layout) {
    plan.outcome = WriteOutcome::Refused("no AIFF audio this component takes in this file");
    return plan;
  }
  if (layout->cut) {
    plan.outcome = WriteOutcome::Refused("the AIFF file is cut short: a chunk runs past its end");
    return plan;
  }
  // What changed since the read (everything, for a save to another file).
  const SaveEdits& edits = SaveEditsOf(state);
  Planner p{source, state, diagnostics, edits, std::move(*layout), {}, Id3ValuesOf(state), {}, std::nullopt};
  p.metadata = ReadAiffMetadata(source, p.layout, Id3v2Bodies::All, diagnostics);
  if (p.metadata.id3Chunk && !p.metadata.id3.empty()) {
    p.tagEdits = Id3v2TagEditsOf(state, diagnostics);
  } else if (!p.metadata.id3Chunk) {
    // A tag moved to ID3v2 (what the text chunks can't hold): the new chunk holds all of it.
    p.tagEdits = Id3v2TagEditsOf(state, diagnostics);
    if (p.tagEdits && p.tagEdits->Any()) p.tagEdits->allKeys = true;
  }
  if ((edits.fields.any() || p.TagEdited()) && p.metadata.id3Damaged) {
    plan.outcome = WriteOutcome::Refused("the ID3 chunk's tag can't be read, and its frames would be lost");
    return plan;
  }
  if (edits.cues && p.metadata.markDamaged) {
    plan.outcome = WriteOutcome::Refused("the MARK chunk can't be read whole, and its markers would be lost");
    return plan;
  }
  if (!edits.Any()) {
    plan.unchanged = true;
    return plan;
  }
  plan.outcome = p.Place();
  if (!plan.outcome.ok()) return plan;
  p.PadCutChunks();
  // The FORM header with its new size, then the chunks, then any bytes that
  // followed the FORM.
  const std::int64_t formBytes = TotalLength(p.pieces) + 4;
  if (formBytes > 0xFFFFFFFFll) {
    plan.outcome = WriteOutcome::Refused("the AIFF file would be larger than its FORM size can say");
    return plan;
  }
  ByteWriter header;
  header.Chars("FORM").Be32(static_cast<std::uint32_t>(formBytes)).Chars(p.layout.aifc ? "AIFC" : "AIFF");
  p.pieces.insert(p.pieces.begin(), Fresh(header.Take()));
  if (p.layout.formEnd < p.layout.fileLength) {
    p.pieces.push_back(AiffPiece{p.layout.formEnd, p.layout.fileLength - p.layout.formEnd, {}});
  }
  std::uint8_t oldHeader[12] = {};
  if (source.ReadAt(0, oldHeader, 12) == 12 && std::memcmp(oldHeader, p.pieces[0].bytes.data(), 12) == 0) {
    p.pieces[0] = AiffPiece{0, 12, {}};
  }
  if (InPlacePatches(source, p.pieces, p.layout.fileLength, plan.patches)) {
    plan.unchanged = plan.patches.patches.empty() && plan.patches.newLength == p.layout.fileLength;
    return plan;
  }
  plan.patches = {};
  plan.rewrite = true;
  plan.pieces = std::move(p.pieces);
  return plan;
}

WriteOutcome WriteAiffFile(AudioState& state, const Path& path) {
  try {
    errno = 0;
    std::optional<File> file = File::Open(path, File::Access::ReadWrite);
    if (!file) return WriteOutcome::SystemError(errno != 0 ? errno : EACCES, "opening the file for writing");
    AiffSavePlan plan = PlanAiffSave(*file, state, state.diagnostics);
    if (!plan.outcome.ok()) {
      if (file->ioError() != 0) return WriteOutcome::SystemError(file->ioError(), "reading the file");
      return plan.outcome;
    }
    if (plan.unchanged) return WriteOutcome::Success();
    if (!plan.rewrite) return ApplyFilePatches(*file, plan.patches);
    errno = 0;
    std::optional<ReplacementFile> replacement = ReplacementFile::CreateBeside(path);
    if (!replacement) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "creating the new file");
    File& out = replacement->file();
    std::int64_t at = 0;
    for (const AiffPiece& piece : plan.pieces) {
      errno = 0;
      const bool written = piece.from >= 0 ? CopyFileRange(*file, piece.from, out, at, piece.length)
                                           : out.WriteAt(at, piece.bytes.data(), piece.bytes.size());
      if (!written) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "writing the new file");
      at += piece.length;
    }
    file->Close();
    return replacement->Commit();
  } catch (const std::bad_alloc&) {
    return WriteOutcome::Refused("out of memory", ErrOutOfMemory);
  }
}

}  // namespace audioinfo
