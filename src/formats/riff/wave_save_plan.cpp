#include "formats/riff/wave_save_plan.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <string>
#include <vector>

#include "formats/riff/decoded_format.h"
#include "formats/riff/riff_ids.h"
#include "formats/riff/wave_chunk_builder.h"
#include "formats/riff/wave_id3.h"
#include "formats/riff/wave_layout.h"
#include "formats/riff/wave_metadata.h"
#include "model/read_snapshot.h"

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The chunks the writer produces, in the order it lays them out.
enum Managed { kInfo, kDisp, kCue, kAdtl, kManagedCount, kNotManaged = kManagedCount };

constexpr const char* kManagedNames[kManagedCount] = {"LIST INFO", "DISP", "cue", "LIST adtl"};

Managed KindOf(const RiffChunk& chunk) {
  if (chunk.id == kFourCCList && chunk.formType == kIdInfo) return kInfo;
  if (chunk.id == kIdDisp) return kDisp;
  if (chunk.id == kIdCue) return kCue;
  if (chunk.id == kFourCCList && chunk.formType == kIdAdtl) return kAdtl;
  return kNotManaged;
}

std::int64_t PaddedSize(const RiffChunk& chunk) { return chunk.PaddedEnd() - chunk.HeaderOffset(); }

// A "JUNK" chunk of zeros that fills room bytes (at least a header).
void WriteJunk(ByteWriter& out, std::int64_t room) {
  const auto size = static_cast<std::size_t>(room) - kRiffChunkHeaderSize;
  out.Le32(kFourCCJunk).Le32(static_cast<std::uint32_t>(size)).Fill(size, 0);
}

WaveSavePlan Refuse(std::string reason) { return {WriteOutcome::Refused(std::move(reason)), {}}; }

class SavePlanner {
 public:
  SavePlanner(const ByteSource& source, AudioState& state, Diagnostics& diagnostics)
      : source_(source), riff_(source), state_(state), diagnostics_(diagnostics) {}

  WaveSavePlan Plan() {
    std::optional<WaveLayout> layout = ReadWaveLayout(riff_, diagnostics_);
    if (!layout) return Refuse("no RIFF WAVE header");
    layout_ = std::move(*layout);
    if (!layout_.data) {
      if (layout_.overrun && layout_.overrun->id == kIdData) return Refuse("the data chunk runs past the RIFF chunk");
      return Refuse("the WAV file has no data chunk");
    }
    const RiffChunk& data = layout_.chunks[*layout_.data];
    if (riff_.AvailableBytes(data) < data.size) return Refuse("data chunk claims more than the file holds");
    if (std::none_of(layout_.chunks.begin(), layout_.chunks.end(), [](const RiffChunk& c) { return c.id == kIdFmt; })) {
      return Refuse("the WAV file has no format chunk");
    }
    if (!ReadWaveMetadata(riff_, layout_, old_, diagnostics_, /*keepBytes=*/true)) {
      return Refuse("a metadata chunk of the WAV file claims more than the file holds");
    }
    // The read took the format from a chunk whose end is not in the file:
    // its bounds can't be trusted, and new chunks written after the audio
    // would land inside what it claims.
    for (const RiffChunk& chunk : layout_.chunks) {
      if (chunk.id == kIdFmt && !Held(chunk)) return Refuse("the format chunk claims more than the file holds");
    }
    // The values as the read gave them: the id3 chunk's where INFO and DISP have none.
    FillFromWaveId3(old_);
    if (const SaveEdits& edits = SaveEditsOf(state_); edits.sameFile) KeepUneditedFields(edits);
    // The reader gives such a file up and hands the host no texts or cues:
    // a save would write the empty ones over the file's own.
    if (!DecodedFormatOf(old_.format)) return Refuse("no codec decodes the WAV file's audio format");
    tailStart_ = data.DataEnd();
    const std::int64_t oldTailSize = std::max<std::int64_t>(layout_.fileSize - tailStart_, 0);
    if (oldTailSize > kMaxWaveSaveBytes) return Refuse("the chunks after the audio are too large to move");
    oldTail_ = riff_.ReadRange(tailStart_, static_cast<std::size_t>(oldTailSize));

    BuildManagedChunks();
    BuildId3Chunk();
    // A read that failed on the way says nothing true about the file.
    if (source_.ioError() != 0) return {WriteOutcome::SystemError(source_.ioError(), "reading the WAV file"), {}};
    if (NothingChanges()) {
      plan_.newLength = layout_.fileSize;
      return {WriteOutcome::Success(), std::move(plan_)};
    }
    RewriteMalformedInfoAfterData();
    if (!PlaceBeforeData()) return Refuse("a chunk before the audio is too large to rewrite");
    Bytes tail = BuildTail();
    if (static_cast<std::int64_t>(tail.size()) > kMaxWaveSaveBytes) {
      return Refuse("the new metadata is too large to write");
    }
    if (std::optional<WaveSavePlan> refused = PatchSizes(static_cast<std::int64_t>(tail.size()))) return *refused;
    PatchTail(tail);
    if (source_.ioError() != 0) return {WriteOutcome::SystemError(source_.ioError(), "reading the WAV file"), {}};
    plan_.newLength = tailStart_ + static_cast<std::int64_t>(tail.size());
    return {WriteOutcome::Success(), std::move(plan_)};
  }

 private:
  // The file holds the chunk's data (its pad byte may be missing at the end).
  bool Held(const RiffChunk& chunk) const { return chunk.DataEnd() <= layout_.fileSize; }
  // Held, and small enough to be kept in memory as it is.
  bool Copyable(const RiffChunk& chunk) const { return Held(chunk) && PaddedSize(chunk) <= kMaxWaveSaveBytes; }

  // The bytes of a chunk the file holds, with the pad byte its writer left out.
  Bytes OldChunkBytes(const RiffChunk& chunk) {
    Bytes bytes = riff_.ReadRange(chunk.HeaderOffset(), static_cast<std::size_t>(PaddedSize(chunk)));
    bytes.resize(static_cast<std::size_t>(PaddedSize(chunk) + (chunk.padMissing ? 1 : 0)), 0);
    return bytes;
  }

  const RiffChunk* LastOf(Managed kind) const {
    const RiffChunk* last = nullptr;
    for (const RiffChunk& chunk : layout_.chunks) {
      if (KindOf(chunk) == kind) last = &chunk;
    }
    return last;
  }

  // The old chunk of a kind to keep as it is: the last one, when the file holds it.
  const RiffChunk* Keepable(Managed kind) const {
    const RiffChunk* last = LastOf(kind);
    return last && Copyable(*last) ? last : nullptr;
  }

  // A save to the file that was read changes only the fields the caller
  // changed: the others read as the file has them, so their bytes stay.
  void KeepUneditedFields(const SaveEdits& edits) {
    static constexpr struct {
      InfoField field;
      AutomationString WaveMetadata::*text;
    } kTexts[] = {
        {InfoField::Title, &WaveMetadata::infoTitle},         {InfoField::Artist, &WaveMetadata::infoArtist},
        {InfoField::Album, &WaveMetadata::infoAlbum},         {InfoField::Comments, &WaveMetadata::infoComments},
        {InfoField::Copyright, &WaveMetadata::infoCopyright}, {InfoField::Composer, &WaveMetadata::infoComposer},
        {InfoField::URL, &WaveMetadata::infoURL},             {InfoField::EncodedBy, &WaveMetadata::infoEncodedBy},
        {InfoField::OriginalArtist, &WaveMetadata::infoOriginalArtist},
        {InfoField::GenreText, &WaveMetadata::infoGenreS},
    };
    for (const auto& t : kTexts) {
      if (!edits.Changed(t.field)) old_.*t.text = state_.*TextMemberOf(t.field);
    }
    if (!edits.Changed(InfoField::Year)) old_.infoYear = state_.infoYear;
    if (!edits.Changed(InfoField::Track)) old_.infoTrack = state_.infoTrack;
    cuesUnedited_ = !edits.cues;
  }

  // The new bytes of each managed chunk: the old ones where nothing changed.
  void BuildManagedChunks() {
    infoKeyEdits_ = InfoKeyEditsOf(state_, old_, diagnostics_);
    if (old_.infoLists == 1 && SameInfoTexts(state_, old_) && infoKeyEdits_.empty() && Keepable(kInfo)) {
      fresh_[kInfo] = OldChunkBytes(*Keepable(kInfo));
      infoKeptOld_ = true;
    } else {
      BuildInfoList();
    }
    if (old_.dispChunks >= 1 && SameTitle(state_, old_) && Keepable(kDisp)) {
      fresh_[kDisp] = OldChunkBytes(*Keepable(kDisp));
    } else if (old_.dispChunks == 0 && SameTitle(state_, old_)) {
      // A title read from the id3 chunk stays there alone.
      fresh_[kDisp].clear();
    } else {
      ByteWriter out;
      WriteTitleChunk(out, state_.infoTitle);
      fresh_[kDisp] = out.Take();
    }
    CueList& cues = state_.cues;
    const bool keepCues = (old_.cueChunks == 0 || Keepable(kCue)) && (old_.adtlLists == 0 || Keepable(kAdtl));
    if (old_.cueChunks <= 1 && old_.adtlLists <= 1 && keepCues && (cuesUnedited_ || SameCues(cues, old_))) {
      if (old_.cueChunks == 1) fresh_[kCue] = OldChunkBytes(*LastOf(kCue));
      if (old_.adtlLists == 1) fresh_[kAdtl] = OldChunkBytes(*LastOf(kAdtl));
      if (cues.cueCount() > 0) cues.SelectCue(cues.cueCount());
    } else {
      ByteWriter cue, adtl;
      WriteCueChunk(cue, cues);
      WriteAdtlList(adtl, cues, old_.otherAdtlItems);
      fresh_[kCue] = cue.Take();
      fresh_[kAdtl] = adtl.Take();
    }
  }

  // A new INFO list from the state; the items that could not be read as
  // items are left out of it.
  void BuildInfoList() {
    ByteWriter out;
    WriteInfoList(out, state_, old_, infoKeyEdits_);
    fresh_[kInfo] = out.Take();
    infoKeptOld_ = false;
    for (const auto& [id, offset] : old_.malformedInfoItems) {
      diagnostics_.Note("info-item-dropped", offset, [&, id = id, offset = offset] {
        return "the INFO item " + FourCCText(id) + " at " + std::to_string(offset) +
               " runs past its list: the new list leaves it and what follows it in the list out";
      });
    }
  }

  // A kept INFO list with items that can't be read is left where it is
  // before the audio; after the audio, where the save lays the chunks out
  // again, it is written anew without them.
  void RewriteMalformedInfoAfterData() {
    if (!infoKeptOld_ || old_.malformedInfoItems.empty()) return;
    // One before the audio stays in place unless it lacks its pad byte (it then moves).
    const RiffChunk& list = *Keepable(kInfo);
    if (list.HeaderOffset() < layout_.chunks[*layout_.data].HeaderOffset() && !list.padMissing) return;
    BuildInfoList();
  }

  // The id3 chunk with the changes, when the file has one and a field of it changed.
  void BuildId3Chunk() {
    if (!old_.id3Chunk) {
      newId3_ = BuildNewId3Chunk(kIdId3, state_, diagnostics_);
      return;
    }
    const RiffChunk& chunk = *old_.id3Chunk;
    for (std::size_t i = 0; i < layout_.chunks.size(); ++i) {
      if (layout_.chunks[i].HeaderOffset() == chunk.HeaderOffset()) id3Index_ = i;
    }
    if (!id3Index_) return;
    const Bytes data = riff_.ReadData(chunk, static_cast<std::size_t>(chunk.size));
    const std::optional<Id3v2TagEdits> tagEdits = Id3v2TagEditsOf(state_, diagnostics_);
    id3Fresh_ = BuildWaveId3Chunk(chunk.id, data, state_, old_, diagnostics_, tagEdits ? &*tagEdits : nullptr);
  }

  // True when the file already holds exactly the chunks the save would
  // write, one of each, and its sizes are true: a save then writes nothing,
  // and leaves the chunks in the order the file has them.
  bool NothingChanges() {
    if (id3Fresh_ || newId3_) return false;
    const RiffChunk& data = layout_.chunks[*layout_.data];
    if (layout_.riffSizeOpen || layout_.dataSizeOpen || data.PaddedEnd() > layout_.fileSize ||
        layout_.riff.PaddedEnd() != layout_.fileSize) {
      return false;
    }
    for (int kind = 0; kind < kManagedCount; ++kind) {
      std::size_t count = 0;
      const RiffChunk* only = nullptr;
      for (const RiffChunk& chunk : layout_.chunks) {
        if (KindOf(chunk) != kind) continue;
        ++count;
        only = &chunk;
      }
      if (count > 1 || (only && !Copyable(*only))) return false;
      if (only ? OldChunkBytes(*only) != fresh_[kind] : !fresh_[kind].empty()) return false;
    }
    return true;
  }

  void PatchIfChanged(std::int64_t offset, Bytes bytes) {
    if (riff_.ReadRange(offset, bytes.size()) == bytes) return;
    plan_.patches.push_back({offset, std::move(bytes)});
  }

  // A managed chunk before "data", with the "JUNK" chunks right after it.
  std::int64_t RoomOf(std::size_t index) const {
    std::int64_t room = PaddedSize(layout_.chunks[index]);
    for (std::size_t next = index + 1; next < *layout_.data && layout_.chunks[next].id == kFourCCJunk; ++next) {
      room += PaddedSize(layout_.chunks[next]);
    }
    return room;
  }

  // Managed chunks before "data": the first of each kind takes the new one
  // where it fits; the others become "JUNK". False when a room is beyond
  // what a save writes.
  bool PlaceBeforeData() {
    std::array<bool, kManagedCount> seen{};
    for (std::size_t i = 0; i < *layout_.data; ++i) {
      const RiffChunk& chunk = layout_.chunks[i];
      if (id3Fresh_ && id3Index_ == i) {
        if (!PlaceId3BeforeData(i)) return false;
        continue;
      }
      const Managed kind = KindOf(chunk);
      if (kind == kNotManaged) continue;
      const Bytes& fresh = fresh_[kind];
      if (PaddedSize(chunk) > kMaxWaveSaveBytes) return false;
      if (seen[kind]) {
        NoteJunked(chunk, kind);
        ByteWriter junk;
        WriteJunk(junk, PaddedSize(chunk));
        PatchIfChanged(chunk.HeaderOffset(), junk.Take());
        continue;
      }
      seen[kind] = true;
      const auto size = static_cast<std::int64_t>(fresh.size());
      // The same bytes again: the chunk and the room after it stay as they are.
      if (size > 0 && size == PaddedSize(chunk) && OldChunkBytes(chunk) == fresh) {
        placed_[kind] = true;
        continue;
      }
      const std::int64_t room = RoomOf(i);
      if (room > kMaxWaveSaveBytes) return false;
      const std::int64_t left = room - size;
      ByteWriter region;
      if (size > 0 && (left == 0 || left >= static_cast<std::int64_t>(kRiffChunkHeaderSize))) {
        placed_[kind] = true;
        region.Raw(fresh);
        if (left > 0) WriteJunk(region, left);
      } else {
        if (size > 0) NoteMoved(chunk, kind);
        WriteJunk(region, room);
      }
      PatchIfChanged(chunk.HeaderOffset(), region.Take());
    }
    return true;
  }

  // The new id3 chunk in the old one's room (and the "JUNK" after it), or
  // after the audio when it does not fit.
  bool PlaceId3BeforeData(std::size_t index) {
    const RiffChunk& chunk = layout_.chunks[index];
    const std::int64_t room = RoomOf(index);
    if (room > kMaxWaveSaveBytes) return false;
    const auto size = static_cast<std::int64_t>(id3Fresh_->size());
    const std::int64_t left = room - size;
    ByteWriter region;
    if (left == 0 || left >= static_cast<std::int64_t>(kRiffChunkHeaderSize)) {
      region.Raw(*id3Fresh_);
      if (left > 0) WriteJunk(region, left);
      id3Placed_ = true;
    } else {
      diagnostics_.Note("chunk-moved", chunk.HeaderOffset(), [&] {
        return "the new id3 chunk does not fit the room at " + std::to_string(chunk.HeaderOffset()) +
               ": that becomes JUNK and the chunk goes after the audio";
      });
      WriteJunk(region, room);
    }
    PatchIfChanged(chunk.HeaderOffset(), region.Take());
    return true;
  }

  void NoteJunked(const RiffChunk& chunk, Managed kind) {
    diagnostics_.Note("chunk-merged", chunk.HeaderOffset(), [&] {
      return std::string("a further ") + kManagedNames[kind] + " chunk at " + std::to_string(chunk.HeaderOffset()) +
             " becomes JUNK: its values are in the one that is kept";
    });
  }
  void NoteMoved(const RiffChunk& chunk, Managed kind) {
    diagnostics_.Note("chunk-moved", chunk.HeaderOffset(), [&] {
      return std::string("the new ") + kManagedNames[kind] + " chunk does not fit the room at " +
             std::to_string(chunk.HeaderOffset()) + ": that becomes JUNK and the chunk goes after the audio";
    });
  }

  // Old bytes [from, to) of the file from the tail read earlier; zeros past its end.
  void CopyOld(ByteWriter& out, std::int64_t from, std::int64_t to) {
    for (std::int64_t at = from; at < to; ++at) {
      const auto index = static_cast<std::size_t>(at - tailStart_);
      out.U8(index < oldTail_.size() ? oldTail_[index] : 0);
    }
  }

  // The pad byte of "data", the managed chunks not placed before it, the
  // other chunks that followed it, and what did not read as chunks.
  Bytes BuildTail() {
    const RiffChunk& data = layout_.chunks[*layout_.data];
    ByteWriter tail;
    if (data.size & 1) tail.U8(0);
    for (int kind = 0; kind < kManagedCount; ++kind) {
      if (!placed_[kind]) tail.Raw(fresh_[kind]);
    }
    const bool id3BeforeData = id3Index_ && *id3Index_ < *layout_.data;
    if (id3Fresh_ && id3BeforeData && !id3Placed_) tail.Raw(*id3Fresh_);
    if (newId3_) tail.Raw(*newId3_);
    std::int64_t keptEnd = data.PaddedEnd();
    for (std::size_t i = *layout_.data + 1; i < layout_.chunks.size(); ++i) {
      const RiffChunk& chunk = layout_.chunks[i];
      // A chunk the file cuts short, and all after it, stay as bytes.
      if (chunk.DataEnd() > layout_.fileSize) break;
      keptEnd = chunk.PaddedEnd();
      if (KindOf(chunk) != kNotManaged) continue;
      if (id3Fresh_ && id3Index_ == i) {
        tail.Raw(*id3Fresh_);
        continue;
      }
      const std::size_t at = tail.size();
      tail.Fill(static_cast<std::size_t>(PaddedSize(chunk)), 0);
      std::copy(oldTail_.begin() + (chunk.HeaderOffset() - tailStart_),
                oldTail_.begin() + std::min<std::int64_t>(chunk.PaddedEnd() - tailStart_,
                                                          static_cast<std::int64_t>(oldTail_.size())),
                tail.bytes().begin() + static_cast<std::ptrdiff_t>(at));
      // The pad byte is written as zero: one that is not could read, in the
      // saved file, as the start of a chunk right after the data, its pad
      // byte "missing", and the next save would add it.
      if (chunk.padMissing) tail.U8(0);
      else if ((chunk.size & 1) != 0) tail.bytes()[at + static_cast<std::size_t>(PaddedSize(chunk)) - 1] = 0;
    }
    const std::int64_t riffEnd = layout_.RiffEndInFile();
    if (keptEnd < riffEnd) {
      diagnostics_.Note("bytes-kept", keptEnd, [&] {
        return std::to_string(riffEnd - keptEnd) + " bytes at " + std::to_string(keptEnd) +
               " that do not read as chunks are kept as they are";
      });
      CopyOld(tail, keptEnd, riffEnd);
    }
    const std::int64_t outside = layout_.fileSize - std::max(riffEnd, keptEnd);
    if (outside > 0) {
      diagnostics_.Note("trailing-bytes-dropped", std::max(riffEnd, keptEnd), [&] {
        return std::to_string(outside) + " bytes after the end of the RIFF chunk are cut off";
      });
    }
    return tail.Take();
  }

  Bytes Le32Bytes(std::uint32_t value) {
    Bytes bytes(4);
    StoreLe32(bytes.data(), value);
    return bytes;
  }
  Bytes Le64Bytes(std::uint64_t value) {
    Bytes bytes(8);
    StoreLe64(bytes.data(), value);
    return bytes;
  }

  // A size in its 32-bit field, or in "ds64" where the field defers to it or
  // the size needs 64 bits; false when a plain file can't hold it.
  bool PatchSize(std::int64_t field, std::int64_t wide, std::uint64_t size) {
    const bool deferred = LoadLe32(riff_.ReadRange(field, 4).data()) == 0xFFFFFFFFu;
    if (layout_.ds64 && (deferred || size > 0xFFFFFFFFu)) {
      if (!deferred) PatchIfChanged(field, Le32Bytes(0xFFFFFFFFu));
      PatchIfChanged(wide, Le64Bytes(size));
      return true;
    }
    if (size > 0xFFFFFFFFu) return false;
    PatchIfChanged(field, Le32Bytes(static_cast<std::uint32_t>(size)));
    if (layout_.ds64) PatchIfChanged(wide, Le64Bytes(size));
    return true;
  }

  // The RIFF size, and the data size of a streamed file, made true.
  std::optional<WaveSavePlan> PatchSizes(std::int64_t tailSize) {
    const RiffChunk& riff = layout_.riff;
    const RiffChunk& data = layout_.chunks[*layout_.data];
    const std::int64_t ds64 = layout_.ds64 ? layout_.ds64->chunk.dataOffset : 0;
    const auto riffSize = static_cast<std::uint64_t>(tailStart_ + tailSize - riff.dataOffset);
    if (layout_.dataSizeOpen && !PatchSize(data.HeaderOffset() + 4, ds64 + 8, data.size)) {
      return Refuse("the audio is too long for the 32-bit size of its data chunk");
    }
    if (!PatchSize(riff.HeaderOffset() + 4, ds64, riffSize)) return Refuse("the new RIFF size does not fit in 32 bits");
    return std::nullopt;
  }

  // The new tail, less what it shares with the old one at its start (and,
  // when both are as long, at its end).
  void PatchTail(const Bytes& tail) {
    std::size_t begin = 0;
    while (begin < tail.size() && begin < oldTail_.size() && tail[begin] == oldTail_[begin]) ++begin;
    std::size_t end = tail.size();
    if (tail.size() == oldTail_.size()) {
      while (end > begin && tail[end - 1] == oldTail_[end - 1]) --end;
    }
    if (begin == end) return;
    plan_.patches.push_back({tailStart_ + static_cast<std::int64_t>(begin),
                             Bytes(tail.begin() + static_cast<std::ptrdiff_t>(begin),
                                   tail.begin() + static_cast<std::ptrdiff_t>(end))});
  }

  const ByteSource& source_;
  RiffReader riff_;
  AudioState& state_;
  Diagnostics& diagnostics_;
  WaveLayout layout_;
  WaveMetadata old_;
  std::int64_t tailStart_ = 0;
  Bytes oldTail_;
  std::array<Bytes, kManagedCount> fresh_;
  std::array<bool, kManagedCount> placed_{};
  bool infoKeptOld_ = false;
  std::vector<InfoKeyEdit> infoKeyEdits_;  // the tag model's changed INFO keys
  bool cuesUnedited_ = false;  // the save rule says the caller left the cues alone
  std::optional<std::size_t> id3Index_;   // the id3 chunk among the layout's chunks
  std::optional<Bytes> id3Fresh_;         // its new bytes, when a field of it changed
  bool id3Placed_ = false;                // written over its room before "data"
  std::optional<Bytes> newId3_;           // a new id3 chunk: the tag the file did not hold
  PatchPlan plan_;
};

}  // namespace

WaveSavePlan PlanWaveSave(const ByteSource& source, AudioState& state, Diagnostics& diagnostics) {
  if (source.Size() < 0) {
    return {WriteOutcome::SystemError(source.ioError() != 0 ? source.ioError() : EIO, "reading the WAV file's length"),
            {}};
  }
  return SavePlanner(source, state, diagnostics).Plan();
}

}  // namespace audioinfo
