#include "formats/riff/wave_metadata.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "formats/riff/riff_ids.h"
#include "formats/riff/riff_info.h"
#include "formats/riff/riff_text.h"
#include "formats/riff/wave_id3.h"
#include "formats/tags/id3_state.h"
#include "model/tag_state.h"
#include "platform/text.h"

namespace audioinfo {

// Reading and handing over both go through this table, so a new text needs a row here, a field in
// both structs and a new array size here and in the header. INAM fills infoAlbum; infoTitle comes
// from "DISP" instead.
const WaveInfoText kWaveInfoTexts[9] = {
    {kIdIart, &AudioState::infoArtist, &WaveMetadata::infoArtist},
    {kIdIcmt, &AudioState::infoComments, &WaveMetadata::infoComments},
    {kIdIcop, &AudioState::infoCopyright, &WaveMetadata::infoCopyright},
    {kIdInam, &AudioState::infoAlbum, &WaveMetadata::infoAlbum},
    {kIdIgnr, &AudioState::infoGenreS, &WaveMetadata::infoGenreS},
    {kIdIsft, &AudioState::infoEncodedBy, &WaveMetadata::infoEncodedBy},
    {kIdIcms, &AudioState::infoComposer, &WaveMetadata::infoComposer},
    {kIdIurl, &AudioState::infoURL, &WaveMetadata::infoURL},
    {kIdIoar, &AudioState::infoOriginalArtist, &WaveMetadata::infoOriginalArtist},
};

namespace {

// Where the text of an "ltxt" starts, counted from the cue identifier at the front of its data.
constexpr std::size_t kLtxtHeaderSize = 24;
// The fields of "ltxt" end at byte 20: the published layout, which other
// tools write without a text, is a whole "ltxt" without text here too.
constexpr std::size_t kLtxtFieldsSize = 20;
// Texts are read up to this many bytes; a longer chunk is no text anyone wrote.
constexpr std::size_t kMaxTextChunkBytes = std::size_t{16} << 20;

std::string At(std::int64_t offset) { return std::to_string(offset); }

class MetadataWalk {
 public:
  MetadataWalk(RiffReader& riff, WaveMetadata& out, Diagnostics& diagnostics, bool keepBytes)
      : riff_(riff), out_(out), diagnostics_(diagnostics), keepBytes_(keepBytes) {}

  bool Walk(const WaveLayout& layout) {
    for (const RiffChunk& chunk : layout.chunks) {
      if (!Handle(chunk)) return false;
    }
    return true;
  }

 private:
  // The data of a text chunk (at most kMaxTextChunkBytes of it); false when
  // the file does not hold the whole chunk.
  bool ReadWhole(const RiffChunk& chunk, std::vector<std::uint8_t>& bytes) {
    // Tested before the cap, so that a huge chunk the file cuts short fails instead of passing as
    // a text read in part.
    if (riff_.AvailableBytes(chunk) < chunk.size) {
      diagnostics_.Note("chunk-cut-short", chunk.HeaderOffset(), [&] {
        return "chunk " + FourCCText(chunk.id) + " at " + At(chunk.HeaderOffset()) +
               " claims more than the file holds; the file is not read";
      });
      return false;
    }
    if (chunk.size > kMaxTextChunkBytes) {
      diagnostics_.Note("text-cut", chunk.HeaderOffset(), [&] {
        return "chunk " + FourCCText(chunk.id) + " at " + At(chunk.HeaderOffset()) + " is read up to " +
               std::to_string(kMaxTextChunkBytes) + " bytes";
      });
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size, kMaxTextChunkBytes));
    bytes = riff_.ReadData(chunk, want);
    return bytes.size() == want;
  }

  bool Handle(const RiffChunk& chunk) {
    switch (chunk.id) {
      case kIdFmt: return ReadFormat(chunk);
      case kIdData: ReadDataLength(chunk); return true;
      case kIdFact: ReadFact(chunk); return true;
      case kIdCue: ++out_.cueChunks; return ReadCues(chunk);
      case kIdDisp: ++out_.dispChunks; return ReadTitle(chunk);
      case kFourCCList:
        if (chunk.formType == kIdInfo) {
          ++out_.infoLists;
          return WalkList(chunk, &MetadataWalk::ReadInfoText);
        }
        if (chunk.formType == kIdAdtl) {
          ++out_.adtlLists;
          return WalkList(chunk, &MetadataWalk::ReadCueText);
        }
        return true;
      default:
        if (IsWaveId3Chunk(chunk.id)) ReadId3(chunk);
        return true;
    }
  }

  // A tag the file cuts short, or too large to be a tag of texts, is left
  // unread: the chunk is kept as it is.
  void ReadId3(const RiffChunk& chunk) {
    if (riff_.AvailableBytes(chunk) < chunk.size || chunk.size > kMaxTextChunkBytes) {
      diagnostics_.Note("id3-chunk-ignored", chunk.HeaderOffset(), [&] {
        return "the id3 chunk at " + At(chunk.HeaderOffset()) +
               (chunk.size > kMaxTextChunkBytes ? " is too large to read" : " claims more than the file holds");
      });
      return;
    }
    std::vector<std::uint8_t> bytes = riff_.ReadData(chunk, static_cast<std::size_t>(chunk.size));
    if (bytes.size() != chunk.size) return;
    Id3v2NativeTags native;
    if (std::optional<Id3Values> values = ReadWaveId3Values(bytes, diagnostics_, &native)) {
      out_.id3 = std::move(*values);
      out_.id3Chunk = chunk;
      out_.id3Native = std::move(native);
    }
  }

  bool ReadFormat(const RiffChunk& chunk) {
    // Never more than the record holds; a short chunk leaves the rest zero.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size, kWaveFormatRecordSize));
    // Compared with the bytes wanted, not with the chunk's size: a long format chunk that is cut
    // off behind the part the record takes still reads.
    if (riff_.AvailableBytes(chunk) < want) {
      diagnostics_.Note("chunk-cut-short", chunk.HeaderOffset(),
                        "the format chunk is cut short by the end of the file");
      return false;
    }
    std::vector<std::uint8_t> bytes = riff_.ReadData(chunk, want);
    if (bytes.size() != want) return false;
    out_.format = WaveFormatRecord::FromBytes(bytes.data(), bytes.size());
    switch (out_.format.header.wFormatTag) {
      case kWaveFormatPcm:
      case kWaveFormatIeeeFloat:
      case kWaveFormatALaw:
      case kWaveFormatMuLaw:
        // For these four tags the record carries no extra data, so whatever the file has behind
        // the fixed fields is cleared.
        out_.format.header.cbSize = 0;
        out_.format.extra.fill(0);
        break;
      default: break;
    }
    return true;
  }

  void ReadDataLength(const RiffChunk& chunk) {
    const std::uint64_t held = riff_.AvailableBytes(chunk);
    if (held < chunk.size) {
      diagnostics_.Note("data-size-clamped", chunk.HeaderOffset(), [&] {
        return "the data chunk claims " + std::to_string(chunk.size) + " bytes, the file holds " +
               std::to_string(held) + "; the bytes held are counted";
      });
    }
    // A chunk that claims 1000 bytes where the file holds 600 counts as 600; unlike a text chunk
    // cut short, this does not fail the read.
    out_.dataLength = held;
  }

  void ReadFact(const RiffChunk& chunk) {
    std::vector<std::uint8_t> bytes = riff_.ReadData(chunk, 4);
    if (bytes.size() < 4) {
      diagnostics_.Note("fact-ignored", chunk.HeaderOffset(), "the fact chunk holds no sample count");
      return;
    }
    const std::uint32_t frames = LoadLe32(bytes.data());
    // Streaming writers leave 0 there until they know the count.
    if (frames == 0) {
      diagnostics_.Note("fact-ignored", chunk.HeaderOffset(), "the fact chunk's sample count is 0");
      return;
    }
    // The early returns above leave factFrames alone, so an unusable "fact" does not wipe out the
    // count of an earlier one.
    out_.factFrames = frames;
  }

  bool ReadCues(const RiffChunk& chunk) {
    // Only the records the chunk and the file hold, and never past the cap.
    const std::uint64_t available = riff_.AvailableBytes(chunk);
    // Too short even for its own count: the chunk gives no cues, but the file still reads.
    if (available < 4) return true;
    std::vector<std::uint8_t> countBytes = riff_.ReadData(chunk, 4);
    if (countBytes.size() != 4) return false;
    const std::uint32_t declared = LoadLe32(countBytes.data());
    // A record takes 24 bytes behind the 4-byte count. With 100 bytes available and 10 records
    // declared, (100 - 4) / 24 = 4 are read.
    std::uint64_t count = std::min<std::uint64_t>(declared, (available - 4) / 24);
    if (count < declared) {
      diagnostics_.Note("cue-count-clamped", chunk.dataOffset, [&] {
        return "cue count " + std::to_string(declared) + " limited to the " + std::to_string(count) +
               " records the chunk holds";
      });
    }
    // The cap holds across all "cue " chunks: with 16000 cues already in the list, this chunk may
    // add 384. Since no chunk can exceed its room, the difference never drops below 0.
    const auto room = static_cast<std::uint64_t>(kMaxWaveCues - out_.cues.cueCount());
    if (count > room) {
      diagnostics_.Note("cue-count-limited", chunk.dataOffset, [&] {
        return "cue count " + std::to_string(count) + " limited to " + std::to_string(kMaxWaveCues);
      });
      count = room;
    }
    std::vector<std::uint8_t> records = riff_.ReadRange(chunk.dataOffset + 4, static_cast<std::size_t>(count * 24));
    if (records.size() != count * 24) return false;
    std::vector<std::uint32_t> positions;
    positions.reserve(static_cast<std::size_t>(count));
    ByteCursor c(records);
    for (std::uint64_t i = 0; i < count; ++i) {
      ByteCursor record = c.Child(24);
      // Skips the identifier the file gives the cue. Texts are matched by place in the list, so it
      // is not stored.
      record.Skip(4);
      positions.push_back(record.Le32());
    }
    InsertAfterCurrent(positions);
    return true;
  }

  // Inserts new cues after the current one, in order, the last of them
  // becoming current. Cues behind the current one are taken off the end and
  // put back, so the insertions cost no shifting of the list.
  void InsertAfterCurrent(const std::vector<std::uint32_t>& positions) {
    CueList& cues = out_.cues;
    // Example: in A B C with B current, place is 2. C is taken off, X and Y go in behind B, C is
    // put back, and the list reads A B X Y C with cue 2 + 2 = 4, Y, selected.
    const std::int32_t place = cues.cueNum();
    std::vector<CuePoint> behind;
    for (std::int32_t n = cues.cueCount(); n > place; --n) {
      cues.SelectCue(n);
      // The cue is moved out before it is deleted, so its texts survive in the side list.
      behind.push_back(std::move(*cues.current()));
      cues.DeleteCurrentCue();
    }
    // The loop above moved the selection, so the old place is selected again; 0 means there was no
    // current cue to go back to.
    if (place > 0) cues.SelectCue(place);
    for (std::uint32_t position : positions) {
      CuePoint cue;
      cue.position = position;
      cues.InsertCueAfterCurrent(std::move(cue));
    }
    // The side list was filled from the end of the cue list, so it is run backwards to restore the
    // old order.
    for (auto it = behind.rbegin(); it != behind.rend(); ++it) cues.InsertCueAfterCurrent(std::move(*it));
    // Putting cues back moved the selection onto them. It must return to the last new cue, because
    // a further "cue " chunk inserts behind the current one.
    if (!behind.empty()) cues.SelectCue(place + static_cast<std::int32_t>(positions.size()));
  }

  bool ReadTitle(const RiffChunk& chunk) {
    // Without its 4-byte clipboard format the chunk holds no title.
    if (chunk.size < 4) return true;
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(chunk, bytes)) return false;
    out_.infoTitle = DecodeRiffText(std::span(bytes).subspan(4));
    AddEntry("DISP", out_.infoTitle);
    return true;
  }

  // The tag model's entries stop at kMaxInfoItems items: a file of many tiny
  // items must not make the lookups of their keys take long.
  void AddEntry(const std::string& key, const AutomationString& text) {
    if (entryCount_ == kMaxInfoItems) {
      diagnostics_.Note("info-items-limited", -1, [&] {
        return "more than " + std::to_string(kMaxInfoItems) + " INFO items; the rest are not tag entries";
      });
    }
    if (entryCount_++ >= kMaxInfoItems) return;
    AddRiffInfoEntry(out_.infoEntries, key, text);
  }

  bool WalkList(const RiffChunk& list, bool (MetadataWalk::*handle)(const RiffChunk&)) {
    RiffChunk sub;
    riff_.Seek(list.ContentOffset());
    while (riff_.Descend(sub, list)) {
      if (!sub.FitsIn(list)) {
        if (list.formType == kIdInfo) out_.malformedInfoItems.emplace_back(sub.id, sub.HeaderOffset());
        diagnostics_.Note("chunk-overrun", sub.HeaderOffset(), [&] {
          return "chunk " + FourCCText(sub.id) + " at " + At(sub.HeaderOffset()) + " runs past its parent " +
                 FourCCText(list.id) + "; the rest of the parent is not read";
        });
        break;
      }
      if (riff_.PadByteMissing(sub, list)) {
        sub.padMissing = true;
        NotePadMissing(diagnostics_, sub);
      }
      if (!(this->*handle)(sub)) return false;
      riff_.Ascend(sub);
    }
    return true;
  }

  // The sub-chunk's bytes as they lie, with a pad byte the file may lack.
  // One the file cuts short is not kept: its size says nothing true.
  void Keep(std::vector<RiffSubChunk>& into, const RiffChunk& sub, const char* what) {
    // Runs after the values are taken, so dropping a sub-chunk here costs the writer its bytes but
    // never fails the read.
    if (!keepBytes_) return;
    if (riff_.AvailableBytes(sub) < sub.size || sub.size > kMaxTextChunkBytes) {
      diagnostics_.Note("sub-chunk-dropped", sub.HeaderOffset(), [&] {
        return std::string(what) + " sub-chunk " + FourCCText(sub.id) + " at " + At(sub.HeaderOffset()) +
               (sub.size > kMaxTextChunkBytes ? " is too large to keep"
                                              : " claims more than the file holds and is not kept");
      });
      return;
    }
    if (into.size() >= kMaxKeptSubChunks) {
      diagnostics_.Note("sub-chunk-dropped", sub.HeaderOffset(), [&] {
        return std::string("more than ") + std::to_string(kMaxKeptSubChunks) + " " + what +
               " sub-chunks; the one at " + At(sub.HeaderOffset()) + " is not kept";
      });
      return;
    }
    // The pad byte is written as a zero, whatever the file has there.
    const std::uint64_t unpadded = kRiffChunkHeaderSize + sub.size;
    RiffSubChunk kept{sub.id, riff_.ReadRange(sub.HeaderOffset(), static_cast<std::size_t>(unpadded))};
    // For a size of 5, 8 + 5 = 13 bytes are read and a zero makes them 14; an even size gets
    // nothing added.
    kept.bytes.resize(static_cast<std::size_t>(unpadded + (sub.size & 1)), 0);
    into.push_back(std::move(kept));
  }

  bool ReadInfoText(const RiffChunk& sub) {
    AutomationString WaveMetadata::*field = nullptr;
    for (const WaveInfoText& row : kWaveInfoTexts) {
      if (row.id == sub.id) field = row.metadata;
    }
    const bool number = sub.id == kIdIcrd || sub.id == kIdItrk;
    // An item named "DISP" is no title: the tag's "DISP" is the chunk. It
    // is kept as it is.
    const bool entry = sub.id != kIdDisp;
    if (entry && !field && !number && riff_.AvailableBytes(sub) >= sub.size && sub.size <= kMaxTextChunkBytes) {
      // Other items are entries of the tag model, when the file holds them whole.
      AddEntry(RiffInfoKeyOf(sub.id), DecodeRiffText(riff_.ReadData(sub, static_cast<std::size_t>(sub.size))));
    }
    if (field || number) {
      std::vector<std::uint8_t> bytes;
      if (!ReadWhole(sub, bytes)) return false;
      // A later item wins, unless it is empty: an empty item holds no text
      // (nor an entry), and leaves an earlier item's.
      AutomationString text = DecodeRiffText(bytes);
      const bool empty = text->empty();
      AddEntry(RiffInfoKeyOf(sub.id), text);
      if (field) {
        if (!empty || !(out_.*field)) out_.*field = std::move(text);
      } else if (!empty) {
        std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::int32_t value = ParseLeadingInteger(raw.substr(0, raw.find('\0')));
        if (sub.id == kIdIcrd) {
          out_.infoYear = value;
        } else {
          out_.infoTrack = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
        }
      }
    }
    Keep(out_.infoItems, sub, "INFO");
    return true;
  }

  // Selects the cue numbered by a text's identifier, as the cueNum setter does.
  void SelectCueNumbered(std::uint32_t identifier) {
    const auto count = static_cast<std::uint32_t>(out_.cues.cueCount());
    // Needs at least one cue, as clamp must not get an upper bound below 1; ReadCueText makes sure
    // of that first. With 3 cues, identifier 0 selects cue 1 and 7 selects cue 3. The selection
    // stays, so it also decides where the cues of a later "cue " chunk go.
    out_.cues.SelectCue(static_cast<std::int32_t>(std::clamp<std::uint32_t>(identifier, 1, count)));
  }

  bool ReadCueText(const RiffChunk& sub) {
    const bool ltxt = sub.id == kIdLtxt;
    if (!ltxt && sub.id != kIdLabl && sub.id != kIdNote) {
      Keep(out_.otherAdtlItems, sub, "adtl");
      return true;
    }
    // A text with no cue to belong to, or without its fixed part, is ignored.
    if (out_.cues.cueCount() == 0 || sub.size < (ltxt ? kLtxtFieldsSize : 4u)) {
      diagnostics_.Note("cue-text-ignored", sub.HeaderOffset(), [&] {
        return "cue text " + FourCCText(sub.id) + " at " + At(sub.HeaderOffset()) +
               (out_.cues.cueCount() == 0 ? " has no cue to belong to" : " is shorter than its fixed part");
      });
      return true;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(sub, bytes)) return false;
    ByteCursor c(bytes);
    // All three kinds of text begin with the cue identifier, so it is read before they part ways.
    SelectCueNumbered(c.Le32());
    CuePoint& cue = *out_.cues.current();
    if (sub.id == kIdLabl) {
      cue.label = DecodeRiffText(c.Rest());
    } else if (sub.id == kIdNote) {
      cue.note = DecodeRiffText(c.Rest());
    } else {
      cue.length = static_cast<std::int32_t>(c.Le32());
      c.Skip(4);  // purpose
      cue.country = static_cast<std::int16_t>(c.Le16());
      cue.language = static_cast<std::int16_t>(c.Le16());
      cue.dialect = static_cast<std::int16_t>(c.Le16());
      cue.codePage = static_cast<std::int16_t>(c.Le16());
      // An "ltxt" of 20 to 23 bytes ends before the text would start; the minimum then seeks to
      // its end and the text is decoded from nothing. One of 30 bytes has 6 bytes of text.
      c.Seek(std::min(kLtxtHeaderSize, bytes.size()));
      cue.text = DecodeRiffText(c.Rest());
    }
    return true;
  }

  RiffReader& riff_;
  WaveMetadata& out_;
  Diagnostics& diagnostics_;
  bool keepBytes_;
  std::size_t entryCount_ = 0;
};

}  // namespace

bool ReadWaveMetadata(RiffReader& riff, const WaveLayout& layout, WaveMetadata& metadata, Diagnostics& diagnostics,
                      bool keepBytes) {
  return MetadataWalk(riff, metadata, diagnostics, keepBytes).Walk(layout);
}

void TakeWaveMetadata(AudioState& state, WaveMetadata& metadata) {
  FillFromWaveId3(metadata);
  for (const WaveInfoText& row : kWaveInfoTexts) {
    if (metadata.*row.metadata) state.*row.state = std::move(metadata.*row.metadata);
  }
  state.infoYear = metadata.infoYear;
  state.infoTrack = metadata.infoTrack;
  if (metadata.infoTitle) state.infoTitle = std::move(metadata.infoTitle);
  state.cues = std::move(metadata.cues);
  state.cues.SortCues();
  // After the fields: the entries agree with them as read.
  if (metadata.id3Chunk) {
    SetId3v2TagModel(state, std::move(metadata.id3Native), metadata.id3Chunk->dataOffset);
  } else {
    SetReadTags(state, TagFamily::RiffInfo, std::move(metadata.infoEntries));
    // What INFO can't hold goes into a new id3 chunk, as taggers write it.
    SetTagFallback(state, TagFamily::Id3v2);
  }
}

}  // namespace audioinfo
