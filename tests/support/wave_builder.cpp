/*
 * Builds the metadata chunks of WAVE files and whole AVI files on top of the RIFF chunk helpers,
 * and lists the top-level chunks of a finished file so that tests can check their order. AviFile
 * and AviExtension share StreamChunks for their movi data; it also fills the legacy index when
 * given a builder for it.
 */
#include "support/wave_builder.h"

#include "support/byte_builder.h"

#include <algorithm>

namespace audioinfo::test {

Bytes InfoList(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<Bytes> chunks;
  for (const auto& [id, text] : fields) chunks.push_back(Chunk(id, ZText(text)));
  return List("LIST", "INFO", chunks);
}

Bytes DispChunk(std::string_view title) {
  return Chunk("DISP", ByteBuilder().U32LE(1).Text(title).U8(0).Build());
}

Bytes CueChunk(const std::vector<std::uint32_t>& positions) {
  ByteBuilder b;
  b.U32LE(static_cast<std::uint32_t>(positions.size()));
  // Ids count from 1 in the order of the positions, so a text chunk for the first cue needs cueId
  // 1.
  std::uint32_t id = 1;
  for (std::uint32_t position : positions) {
    // Each cue point takes 24 bytes and holds its position twice, before and after the data
    // chunk's id and the two zero offsets.
    b.U32LE(id++).U32LE(position).Text("data").U32LE(0).U32LE(0).U32LE(position);
  }
  return Chunk("cue ", b.Build());
}

Bytes CueTextChunk(std::string_view id, std::uint32_t cueId, std::string_view text) {
  return Chunk(id, ByteBuilder().U32LE(cueId).Text(text).U8(0).Build());
}

Bytes LtxtChunk(const LtxtFields& f, const std::string* text) {
  ByteBuilder b;
  b.U32LE(f.cueId).U32LE(f.length).Text("rgn ").U16LE(f.country).U16LE(f.language).U16LE(f.dialect);
  b.U16LE(f.codePage).U32LE(0);
  // A null text ends the chunk after its fixed fields; an empty string still adds the terminating
  // zero.
  if (text) b.Text(*text).U8(0);
  return Chunk("ltxt", b.Build());
}

Bytes AdtlList(const std::vector<Bytes>& chunks) { return List("LIST", "adtl", chunks); }

Bytes FormatChunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSecond,
                  std::uint16_t blockAlign, std::uint16_t bits, const Bytes& extra) {
  ByteBuilder b;
  // The size of extra becomes cbSize, so the field is present even when extra is empty.
  b.Bytes(WaveFormat(tag, channels, rate, bytesPerSecond, blockAlign, bits, static_cast<int>(extra.size())));
  b.Bytes(extra);
  return Chunk("fmt ", b.Build());
}

std::vector<std::string> RiffChunkIds(const Bytes& file) {
  std::vector<std::string> ids;
  auto text = [&](std::size_t at) { return std::string(file.begin() + static_cast<std::ptrdiff_t>(at),
                                                       file.begin() + static_cast<std::ptrdiff_t>(at + 4)); };
  auto size = [&](std::size_t at) {
    return std::size_t{file[at]} | std::size_t{file[at + 1]} << 8 | std::size_t{file[at + 2]} << 16 |
           std::size_t{file[at + 3]} << 24;
  };
  if (file.size() < 12) return ids;
  // The walk ends at the RIFF's declared end or the file's, whichever comes first; bytes after the
  // declared end aren't listed.
  const std::size_t end = std::min(file.size(), 8 + size(4));
  for (std::size_t at = 12; at + 8 <= end;) {
    std::string id = text(at);
    // A list shows its form type as well, such as "LIST:INFO".
    if (id == "LIST" && at + 12 <= end) id += ":" + text(at + 8);
    ids.push_back(id);
    const std::size_t length = size(at + 4);
    // Skips the pad byte that the size leaves out: a length of 3 moves on by 8 + 3 + 1 = 12.
    at += 8 + length + (length & 1);
  }
  return ids;
}

namespace {

// Data chunks named by stream number and kind ("01wb"), as the streams list them.
std::vector<Bytes> StreamChunks(const std::vector<AviStreamFixture>& streams, ByteBuilder* index) {
  std::vector<Bytes> chunks;
  // Index offsets count from the "movi" form type, whose 4 bytes come before the first chunk. A
  // first chunk of 5 bytes takes 14 with header and pad, so the second is at 18.
  std::uint32_t offset = 4;
  for (std::size_t n = 0; n < streams.size(); ++n) {
    // Stream 1 gives "01wb" for "auds" and "01dc" for any other type.
    std::string id = std::to_string(n / 10) + std::to_string(n % 10) + (streams[n].type == "auds" ? "wb" : "dc");
    for (std::uint32_t size : streams[n].chunkSizes) {
      Bytes chunk = Chunk(id, Bytes(size, 0x5A));
      // The entry holds the data size without the pad, while the offset below advances by the
      // whole chunk.
      if (index) index->Text(id).U32LE(0x10).U32LE(offset).U32LE(size);
      offset += static_cast<std::uint32_t>(chunk.size());
      chunks.push_back(std::move(chunk));
    }
  }
  return chunks;
}

}  // namespace

Bytes AviFile(const std::vector<AviStreamFixture>& streams, AviIndex index, const std::vector<Bytes>& afterHeader) {
  std::vector<Bytes> hdrl = {Chunk("avih", Bytes(56, 0))};
  for (const AviStreamFixture& s : streams) {
    ByteBuilder strh;
    strh.Text(s.type).Zeros(16).U32LE(s.scale).U32LE(s.rate).Zeros(4).U32LE(s.length).Zeros(8).U32LE(s.sampleSize)
        .Zeros(8);
    std::vector<Bytes> strl = {Chunk("strh", strh.Build())};
    // An empty format leaves the stream without a strf chunk.
    if (!s.format.empty()) strl.push_back(Chunk("strf", s.format));
    hdrl.push_back(List("LIST", "strl", strl));
  }
  ByteBuilder entries;
  // This call also fills entries, so it has to come before the idx1 chunk is built from them.
  std::vector<Bytes> movi = StreamChunks(streams, index == AviIndex::Legacy ? &entries : nullptr);
  std::vector<Bytes> chunks = {List("LIST", "hdrl", hdrl)};
  // Chunks placed here don't disturb the index, whose offsets are relative to the movi list.
  chunks.insert(chunks.end(), afterHeader.begin(), afterHeader.end());
  chunks.push_back(List("LIST", "movi", movi));
  if (index == AviIndex::Legacy) chunks.push_back(Chunk("idx1", entries.Build()));
  return Riff("AVI ", chunks);
}

// Offsets aren't collected here, so the segment carries no index; stream numbers start again at
// 00.
Bytes AviExtension(const std::vector<AviStreamFixture>& streams) {
  return Riff("AVIX", {List("LIST", "movi", StreamChunks(streams, nullptr))});
}

}  // namespace audioinfo::test
