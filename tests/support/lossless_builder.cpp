/*
 * Writes Monkey's Audio and WavPack streams whose header fields agree with each other, followed by
 * patterned bytes that aren't decodable audio. MonkeyStream writes one set of headers for the
 * whole stream and picks their form by version. WavPackStream repeats a full header for each block
 * and builds the block's body first, because the header holds its size.
 */
#include "support/lossless_builder.h"

#include "support/byte_builder.h"

namespace audioinfo::test {

Bytes MonkeyStream(const MonkeyLayout& m) {
  ByteBuilder b;
  if (m.version >= 3980) {
    // A seek table of one entry per frame, as decoders want it.
    const std::uint32_t seekBytes = m.totalFrames * 4;
    b.Text("MAC ").U16LE(m.version).U16LE(0);
    // The first three numbers are the sizes of this descriptor, of the header after it and of the
    // seek table; they must match what is written below.
    b.U32LE(52).U32LE(24).U32LE(seekBytes).U32LE(0).U32LE(m.frameBytes).U32LE(0).U32LE(0).Zeros(16);
    b.U16LE(m.compressionLevel).U16LE(0).U32LE(m.blocksPerFrame).U32LE(m.finalFrameBlocks).U32LE(m.totalFrames);
    b.U16LE(m.bits).U16LE(m.channels).U32LE(m.rate);
    const std::uint32_t firstFrame = 52 + 24 + seekBytes;
    // Entries are offsets from the stream's start. With the defaults the first frame is at 52 + 24
    // + 12 = 88 and the step is 4000 / 3 = 1333, giving 88, 1421 and 2754.
    for (std::uint32_t i = 0; i < m.totalFrames; ++i) b.U32LE(firstFrame + i * (m.frameBytes / m.totalFrames));
  } else {
    const std::uint16_t flags = m.bits == 8 ? 1 : m.bits == 24 ? 8 : 0;
    b.Text("MAC ").U16LE(m.version).U16LE(m.compressionLevel).U16LE(flags).U16LE(m.channels).U32LE(m.rate);
    b.U32LE(0).U32LE(0).U32LE(m.totalFrames).U32LE(m.finalFrameBlocks);
  }
  for (std::uint32_t i = 0; i < m.frameBytes; ++i) b.U8(static_cast<std::uint8_t>(i * 13 + 1));
  return b.Build();
}

Bytes WavPackStream(const WavPackLayout& w) {
  ByteBuilder b;
  for (std::uint32_t n = 0; n < w.blocks; ++n) {
    ByteBuilder body;
    // A sub-block's size byte counts 16-bit words, so 2 means four bytes: three of rate, low byte
    // first, and one zero.
    if (w.customRate != 0) body.U8(0x27).U8(2).U8(w.customRate & 0xFF).U8((w.customRate >> 8) & 0xFF).U8((w.customRate >> 16) & 0xFF).U8(0);
    if (w.channelInfo != 0) body.U8(0x0D).U8(1).U8(w.channelInfo).U8(0);
    // Filler in a sub-block of the audio bits' kind.
    const std::uint32_t filler = w.blockBody & ~1u;
    body.U8(0x0A | 0x80).U8(static_cast<std::uint8_t>(filler / 2)).U8(static_cast<std::uint8_t>(filler / 2 >> 8)).U8(0);
    for (std::uint32_t i = 0; i < filler; ++i) body.U8(static_cast<std::uint8_t>(i * 5 + n));
    std::uint32_t flags = (w.bytesPerSample - 1) | (w.mono ? 4u : 0u) | 0x800u | 0x1000u | (w.rateIndex << 23);
    const std::uint32_t total = w.totalSamples < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(w.totalSamples);
    const auto totalHigh = static_cast<std::uint8_t>(w.totalSamples < 0 ? 0 : w.totalSamples >> 32);
    // The block size leaves out the identifier and the size field itself, so the 32-byte header
    // counts as 24.
    b.Text("wvpk").U32LE(static_cast<std::uint32_t>(24 + body.size())).U16LE(w.version).U8(0).U8(totalHigh);
    b.U32LE(total).U32LE(n * w.blockSamples).U32LE(w.blockSamples).U32LE(flags).U32LE(0);
    b.Bytes(body.Build());
  }
  return b.Build();
}

}  // namespace audioinfo::test
