/*
 * Builds RIFF and IFF data from the inside out: finished chunks are joined after a form type, and
 * the result is wrapped as one more chunk. Sizes thus come from complete bytes, and none is
 * patched later.
 */
#include "support/riff_builder.h"

#include "support/byte_builder.h"

namespace audioinfo::test {

// The pad byte follows the real data length, not declaredSize, and isn't counted in the size:
// Chunk with 3 bytes stores 3 and takes 8 + 3 + 1 = 12.
Bytes ChunkWithSize(std::string_view id, std::uint32_t declaredSize, const Bytes& data) {
  ByteBuilder b;
  b.Text(id).U32LE(declaredSize).Bytes(data);
  if (data.size() % 2 == 1) b.U8(0);
  return b.Build();
}

Bytes Chunk(std::string_view id, const Bytes& data) {
  return ChunkWithSize(id, static_cast<std::uint32_t>(data.size()), data);
}

Bytes List(std::string_view id, std::string_view form, const std::vector<Bytes>& chunks) {
  ByteBuilder body;
  // The form type counts in the list's size: one 26-byte chunk gives 30.
  body.Text(form);
  for (const Bytes& c : chunks) body.Bytes(c);
  return Chunk(id, body.Build());
}

Bytes Riff(std::string_view form, const std::vector<Bytes>& chunks) { return List("RIFF", form, chunks); }

Bytes IffChunk(std::string_view id, const Bytes& data) {
  ByteBuilder b;
  b.Text(id).U32BE(static_cast<std::uint32_t>(data.size())).Bytes(data);
  if (data.size() % 2 == 1) b.U8(0);
  return b.Build();
}

Bytes IffForm(std::string_view form, const std::vector<Bytes>& chunks) {
  ByteBuilder body;
  body.Text(form);
  for (const Bytes& c : chunks) body.Bytes(c);
  return IffChunk("FORM", body.Build());
}

Bytes ZText(std::string_view text) { return ByteBuilder().Text(text).U8(0).Build(); }

Bytes WaveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSecond,
                 std::uint16_t blockAlign, std::uint16_t bits, int cbSize) {
  ByteBuilder b;
  b.U16LE(tag).U16LE(channels).U32LE(rate).U32LE(bytesPerSecond).U16LE(blockAlign).U16LE(bits);
  // A cbSize of 0 still writes the field (18 bytes); a negative one leaves it out (16 bytes).
  if (cbSize >= 0) b.U16LE(static_cast<std::uint16_t>(cbSize));
  return b.Build();
}

Bytes PcmWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t dataBytes,
              const std::vector<Bytes>& extraChunks) {
  // Bits round up to whole bytes: 2 channels of 12 bits give 2 * 2 = 4, at 44100 Hz 176400 bytes
  // per second.
  auto blockAlign = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
  std::vector<Bytes> chunks = {Chunk("fmt ", WaveFormat(1, channels, rate, rate * blockAlign, blockAlign, bits, 0)),
                               Chunk("data", Bytes(dataBytes, 0))};
  chunks.insert(chunks.end(), extraChunks.begin(), extraChunks.end());
  return Riff("WAVE", chunks);
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace audioinfo::test
