#include "formats/riff/avi_streams.h"

#include <algorithm>
#include <string>

#include "formats/riff/riff_info.h"
#include "formats/riff/riff_io.h"

namespace audioinfo {
namespace {

constexpr FourCC kAvi = MakeFourCC("AVI ");
constexpr FourCC kAvix = MakeFourCC("AVIX");
constexpr FourCC kHdrl = MakeFourCC("hdrl");
constexpr FourCC kStrl = MakeFourCC("strl");
constexpr FourCC kStrh = MakeFourCC("strh");
constexpr FourCC kStrf = MakeFourCC("strf");
constexpr FourCC kAuds = MakeFourCC("auds");
constexpr FourCC kMovi = MakeFourCC("movi");
constexpr FourCC kRec = MakeFourCC("rec ");
constexpr FourCC kIdx1 = MakeFourCC("idx1");
constexpr std::size_t kFormatRecordBytes = 180;
// The stream header's fields up to dwSampleSize: dwScale at 20, dwRate at
// 24, dwLength at 32, dwSampleSize at 44.
constexpr std::size_t kStreamHeaderBytes = 48;
constexpr std::size_t kIndexEntryBytes = 16;
// Chunk names carry the stream number in two decimal digits.
constexpr std::uint32_t kMaxStreams = 100;
constexpr FourCC kInfo = MakeFourCC("INFO");
// The INFO list stands among the first chunks of the RIFF (after the
// header list); a file of tiny chunks is not walked to its end for it.
constexpr int kMaxChunksBeforeInfo = 1024;

// The whole file as the parent of its top-level chunks.
RiffChunk WholeFile(const ByteSource& source) {
  RiffChunk whole;
  whole.size = static_cast<std::uint64_t>(std::max<std::int64_t>(source.Size(), 0));
  return whole;
}

// The stream of one LIST "strl": its header and format, when it is audio.
std::optional<AviAudioStream> ReadAudioStream(RiffReader& riff, const RiffChunk& strl) {
  std::optional<AviAudioStream> stream;
  RiffChunk chunk;
  riff.Seek(strl.ContentOffset());
  while (riff.Descend(chunk, strl) && chunk.FitsIn(strl)) {
    if (chunk.id == kStrh && !stream) {
      std::vector<std::uint8_t> header = riff.ReadData(chunk, kStreamHeaderBytes);
      ByteCursor c(header);
      if (c.Le32() != kAuds || c.failed()) return std::nullopt;
      stream.emplace();
      c.Seek(20);
      const std::uint32_t scale = c.Le32();
      const std::uint32_t rate = c.Le32();
      c.Skip(4);
      const std::uint32_t length = c.Le32();
      if (c.ok()) stream->length = length;
      c.Skip(8);
      const std::uint32_t sampleSize = c.Le32();
      if (c.ok()) {
        stream->scale = scale;
        stream->rate = rate;
        stream->sampleSize = sampleSize;
        stream->haveSampleSize = true;
      }
    } else if (chunk.id == kStrf && stream && !stream->format) {
      stream->format = riff.ReadData(chunk, kFormatRecordBytes);
    }
    riff.Ascend(chunk);
  }
  return stream;
}

constexpr std::uint32_t kOpenSize = 0xFFFFFFFFu;

// A writer that can't seek back leaves a size all ones: the chunk runs to
// the end of its parent.
void CloseOpenSize(RiffChunk& chunk, const RiffChunk& parent) {
  chunk.size = static_cast<std::uint64_t>(std::max<std::int64_t>(parent.DataEnd() - chunk.dataOffset, 4));
}

// The first RIFF "AVI " chunk at the start of the file; sizesOpen tells
// whether its size was left open.
bool FindAviRiff(RiffReader& riff, const ByteSource& source, RiffChunk& top, bool* sizesOpen = nullptr) {
  riff.Seek(0);
  const RiffChunk whole = WholeFile(source);
  if (!riff.Descend(top, whole) || top.id != kFourCCRiff || top.formType != kAvi) return false;
  const bool open = top.size == kOpenSize;
  if (open) CloseOpenSize(top, whole);
  if (sizesOpen) *sizesOpen = open;
  return true;
}

// The id of a stream's data chunks: two digits and the kind ("01wb").
bool IsChunkOfStream(FourCC id, std::uint32_t streamNumber) {
  const auto first = static_cast<std::uint8_t>('0' + streamNumber / 10);
  const auto second = static_cast<std::uint8_t>('0' + streamNumber % 10);
  return (id & 0xFF) == first && ((id >> 8) & 0xFF) == second;
}

class ChunkCounter {
 public:
  ChunkCounter(RiffReader& riff, std::uint32_t streamNumber, Diagnostics& diagnostics)
      : riff_(riff), streamNumber_(streamNumber), diagnostics_(diagnostics) {}

  // The chunks of a "movi" list, and of the "rec " lists directly inside
  // it (they do not nest, and a hostile file must not make us recurse).
  void CountList(const RiffChunk& list, bool inRecord = false) {
    RiffChunk chunk;
    riff_.Seek(list.ContentOffset());
    while (riff_.Descend(chunk, list)) {
      if (!chunk.FitsIn(list)) {
        NoteOverrun(chunk);
        return;
      }
      if (chunk.id == kFourCCList && chunk.formType == kRec && !inRecord) {
        CountList(chunk, true);
      } else if (!chunk.IsList() && IsChunkOfStream(chunk.id, streamNumber_)) {
        Add(chunk.size);
      }
      riff_.Ascend(chunk);
    }
  }

  // The entries of a legacy index for the stream.
  void CountIndex(const RiffChunk& index) {
    const std::uint64_t entries = riff_.AvailableBytes(index) / kIndexEntryBytes;
    riff_.Seek(index.dataOffset);
    std::uint8_t entry[kIndexEntryBytes];
    for (std::uint64_t i = 0; i < entries; ++i) {
      if (riff_.Read(entry, sizeof entry) != sizeof entry) return;
      if (IsChunkOfStream(LoadLe32(entry), streamNumber_)) Add(LoadLe32(entry + 12));
    }
  }

  // One RIFF part: its index when it has one, else its "movi" list.
  void CountPart(const RiffChunk& part, bool useIndex) {
    RiffChunk chunk, movi, index;
    bool haveMovi = false, haveIndex = false;
    riff_.Seek(part.ContentOffset());
    while (riff_.Descend(chunk, part)) {
      const bool isMovi = chunk.id == kFourCCList && chunk.formType == kMovi;
      // A movie list cut short by the end of the file (or left open) counts
      // the chunks the file holds.
      if (isMovi && !chunk.FitsIn(part)) CloseOpenSize(chunk, part);
      if (!chunk.FitsIn(part)) break;
      if (isMovi && !haveMovi) {
        movi = chunk;
        haveMovi = true;
      } else if (chunk.id == kIdx1 && !haveIndex) {
        index = chunk;
        haveIndex = true;
      }
      riff_.Ascend(chunk);
    }
    if (useIndex && haveIndex) {
      CountIndex(index);
    } else if (haveMovi) {
      CountList(movi);
    }
    found_ = found_ || haveMovi || (useIndex && haveIndex);
  }

  bool found() const { return found_; }
  const AviStreamChunks& result() const { return result_; }

 private:
  void Add(std::uint64_t bytes) {
    ++result_.chunks;
    result_.bytes += bytes;
  }
  void NoteOverrun(const RiffChunk& chunk) {
    diagnostics_.Note("chunk-overrun", chunk.HeaderOffset(), [&] {
      return "chunk " + FourCCText(chunk.id) + " at " + std::to_string(chunk.HeaderOffset()) +
             " runs past its list; the stream's chunks after it are not counted";
    });
  }

  RiffReader& riff_;
  std::uint32_t streamNumber_;
  Diagnostics& diagnostics_;
  AviStreamChunks result_;
  bool found_ = false;
};

}  // namespace

std::optional<AviStreams> ReadAviStreams(const ByteSource& source, Diagnostics& diagnostics) {
  if (source.Size() < 0) return std::nullopt;
  AviStreams result;
  RiffReader riff(source);
  RiffChunk top;
  if (!FindAviRiff(riff, source, top, &result.sizesOpen)) return result;
  RiffChunk chunk;
  while (riff.Descend(chunk, top) && chunk.FitsIn(top)) {
    if (chunk.id == kFourCCList && chunk.formType == kHdrl) {
      result.isAvi = true;
      RiffChunk sub;
      std::uint32_t streamNumber = 0;
      while (riff.Descend(sub, chunk)) {
        if (!sub.FitsIn(chunk)) {
          diagnostics.Note("chunk-overrun", sub.HeaderOffset(), [&] {
            return "chunk " + FourCCText(sub.id) + " at " + std::to_string(sub.HeaderOffset()) +
                   " runs past the header list; the streams after it are not read";
          });
          break;
        }
        if (sub.id == kFourCCList && sub.formType == kStrl) {
          std::optional<AviAudioStream> audio = ReadAudioStream(riff, sub);
          if (audio) {
            audio->streamNumber = streamNumber;
            result.firstAudio = std::move(audio);
            return result;
          }
          ++streamNumber;
        }
        riff.Ascend(sub);
      }
      diagnostics.Note("avi-no-audio", -1, "the AVI file has no audio stream");
      return result;
    }
    riff.Ascend(chunk);
  }
  diagnostics.Note("avi-no-header", -1, "the RIFF AVI chunk has no header list");
  return result;
}

std::optional<AviStreamChunks> CountAviStreamChunks(const ByteSource& source, std::uint32_t streamNumber,
                                                    Diagnostics& diagnostics) {
  if (streamNumber >= kMaxStreams) return std::nullopt;
  RiffReader riff(source);
  RiffChunk top;
  if (!FindAviRiff(riff, source, top)) return std::nullopt;
  ChunkCounter counter(riff, streamNumber, diagnostics);
  counter.CountPart(top, /*useIndex=*/true);
  // OpenDML files go on in RIFF "AVIX" parts, which the legacy index does not cover.
  const RiffChunk whole = WholeFile(source);
  RiffChunk part;
  riff.Seek(top.PaddedEnd());
  while (riff.Descend(part, whole)) {
    if (part.size == kOpenSize) CloseOpenSize(part, whole);
    const std::int64_t next = part.PaddedEnd();
    if (part.id == kFourCCRiff && part.formType == kAvix) counter.CountPart(part, /*useIndex=*/false);
    riff.Seek(next);
  }
  if (!counter.found()) return std::nullopt;
  return counter.result();
}

TagList ReadAviInfoEntries(const ByteSource& source, Diagnostics& diagnostics) {
  TagList entries;
  if (source.Size() < 0) return entries;
  RiffReader riff(source);
  RiffChunk top;
  if (!FindAviRiff(riff, source, top)) return entries;
  RiffChunk chunk;
  for (int walked = 0; walked < kMaxChunksBeforeInfo && riff.Descend(chunk, top) && chunk.FitsIn(top); ++walked) {
    if (chunk.id == kFourCCList && chunk.formType == kInfo) {
      ReadRiffInfoEntries(riff, chunk, entries, diagnostics);
    }
    riff.Ascend(chunk);
  }
  return entries;
}

}  // namespace audioinfo
