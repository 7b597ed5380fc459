/*
 * Builds FLAC files from separate metadata blocks and takes finished files apart again. The block
 * functions return only a type and a body; FlacFile adds each block's four-byte header, since the
 * last flag depends on the block's place in the list. FlacBlocks walks those headers back, and
 * FlacFramesOf uses that walk to find where the audio begins.
 */
#include "support/flac_builder.h"

#include "support/byte_builder.h"

namespace audioinfo::test {

FlacBlockBytes StreamInfoBlock(std::uint32_t rate, int channels, int bits, std::uint64_t totalSamples) {
  ByteBuilder b;
  b.U16BE(4096).U16BE(4096).Zeros(6);
  // Fields from the top: 20 bits of rate, 3 of channels less one, 5 of bits less one, 36 of sample
  // count. 44100 Hz, 2 channels, 16 bits and 44100 samples give 0x0AC442F00000AC44.
  const std::uint64_t packed = std::uint64_t{rate} << 44 | std::uint64_t(channels - 1) << 41 |
                               std::uint64_t(bits - 1) << 36 | (totalSamples & 0xFFFFFFFFFull);
  b.U32BE(static_cast<std::uint32_t>(packed >> 32)).U32BE(static_cast<std::uint32_t>(packed)).Zeros(16);
  return {0, b.Build()};
}

FlacBlockBytes FlacCommentBlock(const std::string& vendor, const std::vector<std::string>& entries) {
  ByteBuilder b;
  // The lengths inside a comment block are little-endian, unlike the big-endian block headers.
  b.U32LE(static_cast<std::uint32_t>(vendor.size())).Text(vendor).U32LE(static_cast<std::uint32_t>(entries.size()));
  for (const std::string& entry : entries) b.U32LE(static_cast<std::uint32_t>(entry.size())).Text(entry);
  return {4, b.Build()};
}

FlacBlockBytes FlacPaddingBlock(std::size_t length) { return {1, Bytes(length, 0)}; }

FlacBlockBytes FlacOpaqueBlock(std::uint8_t type, std::size_t length) {
  Bytes body(length);
  for (std::size_t i = 0; i < length; ++i) body[i] = static_cast<std::uint8_t>(i * 7 + type);
  return {type, body};
}

Bytes FlacFrames(std::size_t n) {
  Bytes frames(n);
  for (std::size_t i = 0; i < n; ++i) frames[i] = static_cast<std::uint8_t>(i * 13 + 5);
  if (n >= 2) {
    frames[0] = 0xFF;
    frames[1] = 0xF8;
  }
  return frames;
}

Bytes FlacFile(const std::vector<FlacBlockBytes>& blocks, const Bytes& frames, const Bytes& leading) {
  ByteBuilder b;
  b.Bytes(leading).Text("fLaC");
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t length = blocks[i].body.size();
    b.U8(static_cast<std::uint8_t>((i + 1 == blocks.size() ? 0x80 : 0) | blocks[i].type));
    // The length takes 24 bits, high byte first, and leaves out the header: 300 is written 0, 1,
    // 44.
    b.U8(static_cast<std::uint8_t>(length >> 16)).U8(static_cast<std::uint8_t>(length >> 8)).U8(static_cast<std::uint8_t>(length));
    b.Bytes(blocks[i].body);
  }
  return b.Bytes(frames).Build();
}

std::vector<FlacBlockView> FlacBlocks(const Bytes& file, std::size_t leading) {
  std::vector<FlacBlockView> blocks;
  std::size_t at = leading + 4;
  for (bool last = false; !last && at + 4 <= file.size();) {
    const std::size_t length = std::size_t{file[at + 1]} << 16 | std::size_t{file[at + 2]} << 8 | file[at + 3];
    // A block that runs past the end of the file isn't listed, and the walk stops there.
    if (at + 4 + length > file.size()) break;
    last = (file[at] & 0x80) != 0;
    blocks.push_back({static_cast<std::uint8_t>(file[at] & 0x7F), last, at,
                      Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + 4 + length))});
    at += 4 + length;
  }
  return blocks;
}

Bytes FlacFramesOf(const Bytes& file, std::size_t leading) {
  std::vector<FlacBlockView> blocks = FlacBlocks(file, leading);
  // Without a single whole block the result is empty.
  const std::size_t start = blocks.empty() ? file.size() : blocks.back().offset + blocks.back().bytes.size();
  return Bytes(file.begin() + static_cast<long>(start), file.end());
}

}  // namespace audioinfo::test
