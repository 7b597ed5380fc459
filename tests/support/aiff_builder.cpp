/*
 * Builds AIFF and AIFF-C test files in memory from the inside out: fields become chunk data,
 * chunks are wrapped with their ids, and one FORM encloses them. The sound's length is worked out
 * from the same layout that fills COMM, so the two agree. Marker data is not added by itself; a
 * caller passes it in as one of the extra chunks.
 */
#include "support/aiff_builder.h"

#include <tuple>

#include "support/byte_builder.h"
#include "support/riff_builder.h"

namespace audioinfo::test {

Bytes ExtendedRate(std::uint32_t rate) {
  ByteBuilder b;
  if (rate == 0) return b.Zeros(10).Build();
  int exponent = 31;
  // The format stores its leading 1 bit, so the rate is shifted until that bit is on top: 44100
  // takes 16 shifts, leaving exponent 15 and mantissa 0xAC440000. Zero has no such bit and would
  // loop forever, hence the early return.
  while ((rate & 0x80000000u) == 0) {
    rate <<= 1;
    --exponent;
  }
  b.U16BE(static_cast<std::uint16_t>(16383 + exponent)).U32BE(rate).U32BE(0);
  return b.Build();
}

Bytes AiffComm(const AiffCommLayout& c, bool aifc) {
  ByteBuilder b;
  b.U16BE(c.channels).U32BE(c.frames).U16BE(c.bits).Bytes(ExtendedRate(c.rate));
  if (aifc) {
    b.Text(c.compression.empty() ? "NONE" : c.compression).U8(static_cast<std::uint8_t>(c.compressionName.size()));
    b.Text(c.compressionName);
    // Count byte and text together must fill an even number of bytes, so a name of even length,
    // the empty one included, gets a pad byte.
    if ((c.compressionName.size() & 1) == 0) b.U8(0);
  }
  return b.Build();
}

Bytes AiffSound(std::size_t audioBytes) {
  ByteBuilder b;
  b.U32BE(0).U32BE(0);
  for (std::size_t i = 0; i < audioBytes; ++i) b.U8(static_cast<std::uint8_t>(i * 7 + 3));
  return b.Build();
}

Bytes AiffMarkers(const std::vector<std::tuple<std::uint16_t, std::uint32_t, std::string>>& markers) {
  ByteBuilder b;
  b.U16BE(static_cast<std::uint16_t>(markers.size()));
  for (const auto& [id, position, name] : markers) {
    b.U16BE(id).U32BE(position).U8(static_cast<std::uint8_t>(name.size())).Text(name);
    if ((name.size() & 1) == 0) b.U8(0);
  }
  return b.Build();
}

Bytes AiffFile(const AiffFileLayout& layout) {
  std::vector<Bytes> chunks;
  if (layout.aifc) chunks.push_back(IffChunk("FVER", ByteBuilder().U32BE(0xA2805140u).Build()));
  chunks.push_back(IffChunk("COMM", AiffComm(layout.comm, layout.aifc)));
  for (const auto& [id, data] : layout.before) chunks.push_back(IffChunk(id, data));
  // Samples take whole bytes, so 12 bits count as 2; the default layout gives 4410 * 2 * 2 = 17640
  // bytes.
  const std::size_t bytes = std::size_t{layout.comm.frames} * layout.comm.channels * ((layout.comm.bits + 7u) / 8u);
  chunks.push_back(IffChunk("SSND", AiffSound(bytes)));
  for (const auto& [id, data] : layout.after) chunks.push_back(IffChunk(id, data));
  return IffForm(layout.aifc ? "AIFC" : "AIFF", chunks);
}

}  // namespace audioinfo::test
