/*
 * Walks the top-level chunks of a WAVE file once and lists them with their true sizes. The steps
 * depend on each other: "ds64" is read first, since the RIFF's size may come from it, and that
 * size must be settled before the walk, which checks each chunk against it. Sizes left open are
 * replaced by what the file's length allows. Only a walk that reaches the RIFF's end goes on to
 * chunks lying after it. Damage ends the list early with a note, and the chunks found so far are
 * still returned.
 */
#include "formats/riff/wave_layout.h"

#include <algorithm>
#include <limits>
#include <string>

#include "formats/riff/riff_ids.h"

namespace audioinfo {
namespace {

// In a 32-bit size field this refers to "ds64" when one was read; without one it means the size
// was left open.
constexpr std::uint32_t kOpenSize32 = 0xFFFFFFFFu;
constexpr std::uint64_t kOpenSize64 = std::numeric_limits<std::uint64_t>::max();
// riffSize, dataSize, sampleCount and the table length.
constexpr std::size_t kDs64FixedSize = 28;
// Table entries of "ds64" looked at: an id and a 64-bit size each.
constexpr std::size_t kMaxDs64TableEntries = 64;
constexpr std::size_t kDs64TableEntrySize = 12;

std::string At(std::int64_t offset) { return std::to_string(offset); }

}  // namespace

void NotePadMissing(Diagnostics& diagnostics, const RiffChunk& chunk) {
  diagnostics.Note("pad-byte-missing", chunk.HeaderOffset(), [&] {
    return "chunk " + FourCCText(chunk.id) + " at " + std::to_string(chunk.HeaderOffset()) +
           " has an odd size and no pad byte; the next chunk is read right after its data";
  });
}

namespace {

// Good for one Read(): the walk uses up the entries of table_ and relies on the declaredEnd_ that
// SetRiffSize leaves.
class LayoutWalk {
 public:
  LayoutWalk(RiffReader& riff, Diagnostics& diagnostics) : riff_(riff), diagnostics_(diagnostics) {}

  std::optional<WaveLayout> Read() {
    WaveLayout layout;
    layout.fileSize = std::max<std::int64_t>(riff_.FileSize(), 0);
    if (!riff_.FindRiff(kIdWave, layout.riff, {kFourCCRiff, kFourCCRf64, kFourCCBw64})) return std::nullopt;
    layout.wide = layout.riff.id != kFourCCRiff;
    if (layout.wide) ReadDs64(layout);
    SetRiffSize(layout);
    // After an early stop, bytes inside the RIFF are unaccounted for, so nothing behind it is
    // looked at.
    if (WalkChunks(layout)) WalkChunksAfterRiff(layout);
    return layout;
  }

 private:
  void ReadDs64(WaveLayout& layout) {
    RiffChunk chunk;
    // Steps over the 4-byte form type to the first chunk.
    riff_.Seek(layout.riff.dataOffset + 4);
    // 24 bytes are the three 64-bit numbers; the table length after them may be missing.
    if (!riff_.Descend(chunk, layout.riff) || chunk.id != kIdDs64 || chunk.size < 24) {
      diagnostics_.Note("ds64-missing", layout.riff.HeaderOffset(),
                        "the 64-bit WAVE file has no \"ds64\" chunk first; its 32-bit sizes are used");
      return;
    }
    // At most 28 + 64 * 12 = 796 bytes are read, whatever size the chunk claims.
    std::vector<std::uint8_t> bytes =
        riff_.ReadData(chunk, kDs64FixedSize + kMaxDs64TableEntries * kDs64TableEntrySize);
    ByteCursor c(bytes);
    WaveDs64 ds64;
    ds64.chunk = chunk;
    ds64.riffSize = c.Le64();
    ds64.dataSize = c.Le64();
    ds64.sampleCount = c.Le64();
    const std::uint32_t entries = c.Le32();
    // The declared count alone is not trusted to end the loop: it also stops once fewer than 12
    // bytes, one entry, are left.
    for (std::uint32_t i = 0; i < entries && c.left() >= kDs64TableEntrySize; ++i) {
      const FourCC id = c.Le32();
      table_.push_back({id, c.Le64()});
    }
    // table_ is still empty here, and with ds64 unset the 32-bit sizes apply.
    if (bytes.size() < 24) return;  // the file cut it short
    layout.ds64 = ds64;
  }

  void SetRiffSize(WaveLayout& layout) {
    RiffChunk& riff = layout.riff;
    std::uint64_t declared = riff.size;
    // An ordinary 32-bit size stands even in a wide file; only all ones defers to "ds64".
    if (layout.ds64 && riff.size == kOpenSize32) declared = layout.ds64->riffSize;
    // Kept apart from riff.size, which may grow later: DataSizeOpen needs the end as the header
    // stated it. The cap keeps the signed sum from overflowing.
    declaredEnd_ = riff.dataOffset + static_cast<std::int64_t>(std::min<std::uint64_t>(declared, kMaxOffset));
    // With "ds64" read, 0xFFFFFFFF is not open: it is then a real size of 4294967295 bytes taken
    // from there.
    const bool open = declared == 0 || declared == kOpenSize64 || (!layout.ds64 && declared == kOpenSize32);
    if (open) {
      layout.riffSizeOpen = true;
      // For a RIFF at offset 0 the data starts at 8, so a 1000-byte file gives 992. The minimum of
      // 4 leaves room for the form type.
      riff.size = static_cast<std::uint64_t>(std::max<std::int64_t>(layout.fileSize - riff.dataOffset, 4));
      diagnostics_.Note("riff-size-open", riff.HeaderOffset(),
                        "the RIFF size was left open (a streamed file); the file's length is used");
    } else {
      riff.size = std::min<std::uint64_t>(declared, kMaxOffset);
    }
  }

  // The size of a chunk whose 32-bit field says "see ds64".
  std::uint64_t WideSize(const WaveLayout& layout, const RiffChunk& chunk, bool firstData) {
    if (!layout.ds64 || chunk.size != kOpenSize32) return chunk.size;
    if (firstData) return layout.ds64->dataSize;
    for (auto it = table_.begin(); it != table_.end(); ++it) {
      if (it->first == chunk.id) {
        std::uint64_t size = it->second;
        table_.erase(it);
        return size;
      }
    }
    return chunk.size;
  }

  // A "data" chunk whose size was left open runs to the end of the file.
  bool DataSizeOpen(const WaveLayout& layout, const RiffChunk& data, std::uint64_t size) const {
    // With no bytes after its header, there is nothing for the chunk to run over, and its size
    // stays.
    if (layout.fileSize <= data.dataOffset) return false;
    if (size == kOpenSize64 || (size == kOpenSize32 && !layout.ds64)) return true;
    // A size of 0 is a placeholder when nothing else can follow inside the RIFF.
    return size == 0 && (layout.riffSizeOpen || data.dataOffset >= declaredEnd_);
  }

  // False when the walk stopped before the RIFF's end.
  bool WalkChunks(WaveLayout& layout) {
    RiffChunk& riff = layout.riff;
    layout.listedEnd = riff.ContentOffset();
    riff_.Seek(riff.ContentOffset());
    RiffChunk chunk;
    while (riff_.Descend(chunk, riff)) {
      const bool firstData = chunk.id == kIdData && !layout.data;
      if (layout.wide) chunk.size = WideSize(layout, chunk, firstData);
      if (firstData && DataSizeOpen(layout, chunk, chunk.size)) {
        layout.dataSizeOpen = true;
        chunk.size = static_cast<std::uint64_t>(layout.fileSize - chunk.dataOffset);
        // Grown along with the data; otherwise a RIFF with a placeholder size would fail the
        // FitsIn test below.
        riff.size = std::max(riff.size, static_cast<std::uint64_t>(layout.fileSize - riff.dataOffset));
        diagnostics_.Note("data-size-open", chunk.HeaderOffset(),
                          "the data chunk's size was left open (a streamed file); it runs to the end of the file");
      }
      chunk.size = std::min<std::uint64_t>(chunk.size, kMaxOffset);
      // The chunk goes into overrun, not into the list, and listedEnd stays at the end of the one
      // before it.
      if (!chunk.FitsIn(riff)) {
        layout.overrun = chunk;
        diagnostics_.Note("chunk-overrun", chunk.HeaderOffset(), [&] {
          return "chunk " + FourCCText(chunk.id) + " at " + At(chunk.HeaderOffset()) + " runs past its parent " +
                 FourCCText(riff.id) + "; the rest of the parent is not read";
        });
        return false;
      }
      if (!RoomForAnother(layout, chunk)) return false;
      if (riff_.PadByteMissing(chunk, riff)) {
        chunk.padMissing = true;
        NotePadMissing(diagnostics_, chunk);
      }
      // Taken before the push, so this is the index the chunk is about to get.
      if (firstData) layout.data = layout.chunks.size();
      layout.chunks.push_back(chunk);
      layout.listedEnd = chunk.PaddedEnd();
      // The data takes the rest of the file, so no chunk can follow, inside the RIFF or after it.
      if (firstData && layout.dataSizeOpen) return false;
      riff_.Ascend(chunk);
    }
    // Descend can also stop early at something that is no chunk header; the list then ends short
    // of the RIFF's end.
    return layout.listedEnd >= riff.DataEnd();
  }

  bool RoomForAnother(const WaveLayout& layout, const RiffChunk& chunk) {
    if (layout.chunks.size() < kMaxWaveChunks) return true;
    diagnostics_.Note("chunk-count-limited", chunk.HeaderOffset(), [&] {
      return "more than " + std::to_string(kMaxWaveChunks) + " chunks; the rest of the RIFF is not read";
    });
    return false;
  }

  // An id of printable characters, as every chunk writer uses.
  static bool PrintableId(FourCC id) {
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(id >> (8 * i));
      if (byte < 0x20 || byte > 0x7E) return false;
    }
    return id != MakeFourCC("    ");
  }

  // Whole chunks right after the RIFF's end, as writers that append a chunk
  // without growing the RIFF leave them (an "id3 " chunk most often): they
  // are listed as the RIFF's own, and a save makes the RIFF cover them.
  void WalkChunksAfterRiff(WaveLayout& layout) {
    // An open RIFF size already reaches the end of the file, and without a "data" chunk the file's
    // tail is not searched.
    if (!layout.data || layout.riffSizeOpen) return;
    RiffChunk rest;
    rest.id = 0;  // no form type: chunks start at its first byte
    rest.dataOffset = layout.riff.PaddedEnd();
    if (rest.dataOffset >= layout.fileSize) return;
    rest.size = static_cast<std::uint64_t>(layout.fileSize - rest.dataOffset);
    riff_.Seek(rest.dataOffset);
    RiffChunk chunk;
    while (riff_.Descend(chunk, rest)) {
      // Stricter than inside the RIFF, since these bytes may be anything: the first that does not
      // look like a whole chunk ends the search without a note. Of the ids IsListId accepts, only
      // LIST passes.
      if (!PrintableId(chunk.id) || IsListId(chunk.id) != (chunk.id == kFourCCList) || !chunk.FitsIn(rest)) return;
      if (!RoomForAnother(layout, chunk)) return;
      if (riff_.PadByteMissing(chunk, rest)) {
        chunk.padMissing = true;
        NotePadMissing(diagnostics_, chunk);
      }
      diagnostics_.Note("chunk-after-riff", chunk.HeaderOffset(), [&] {
        return "chunk " + FourCCText(chunk.id) + " at " + At(chunk.HeaderOffset()) +
               " lies after the end of the RIFF chunk; it is read as one of its chunks";
      });
      layout.chunks.push_back(chunk);
      // layout.riff keeps its size, so listedEnd can now lie beyond the RIFF's end.
      layout.listedEnd = chunk.PaddedEnd();
      riff_.Ascend(chunk);
    }
  }

  // Offsets stay far from the 64-bit limit whatever a size field says.
  static constexpr std::uint64_t kMaxOffset = std::uint64_t{1} << 62;

  RiffReader& riff_;
  Diagnostics& diagnostics_;
  std::vector<std::pair<FourCC, std::uint64_t>> table_;
  // The RIFF's end by its declared size, set before an open size is replaced.
  std::int64_t declaredEnd_ = 0;
};

}  // namespace

std::optional<WaveLayout> ReadWaveLayout(RiffReader& riff, Diagnostics& diagnostics) {
  return LayoutWalk(riff, diagnostics).Read();
}

}  // namespace audioinfo
