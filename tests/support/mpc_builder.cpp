/*
 * Builds Musepack streams in two ways. The SV7 and SV4 to SV6 streams go through BitWriter: the
 * header fields are put first, then PutFrames adds frames in the space left, and Finish turns the
 * words into bytes. The SV8 stream is made of byte-aligned packets, each with a key and a size
 * that counts the whole packet, joined one after another. The audio is filler in both cases, so
 * only the headers and the framing carry meaning.
 */
#include "support/mpc_builder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace audioinfo::test {
namespace {

// Musepack bit streams are 32-bit little-endian words read from their most
// significant bit down.
class BitWriter {
 public:
  void Put(std::uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) PutBit((value >> i) & 1);
  }
  void PutZeros(std::uint64_t bits) {
    // Whole zero words at once once aligned.
    while (bits > 0 && used_ != 0) { PutBit(0); --bits; }
    // Either the writer is word-aligned here or no bits are left, so adding whole words leaves
    // used_ correct.
    words_.insert(words_.end(), static_cast<std::size_t>(bits / 32), 0u);
    for (std::uint64_t i = 0; i < bits % 32; ++i) PutBit(0);
  }
  // used_ is the number of bits taken in the last word, and 0 means that word is full. After 40
  // bits there are 2 words and used_ is 8: 64 - 24 = 40.
  std::uint64_t BitCount() const { return words_.size() * 32 - (used_ ? 32 - used_ : 0); }
  Bytes Finish(std::size_t fileSize) const {
    Bytes out;
    out.reserve(std::max(fileSize, words_.size() * 4));
    for (std::uint32_t w : words_) {
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
    }
    // Only ever lengthens: a stream already longer than fileSize is not cut.
    if (out.size() < fileSize) out.resize(fileSize, 0);
    return out;
  }

 private:
  void PutBit(std::uint32_t bit) {
    if (used_ == 0) words_.push_back(0);
    // The first bit lands in bit 31, yet Finish writes the low byte first, so a lone 1 bit comes
    // out as 00 00 00 80.
    words_.back() |= bit << (31 - used_);
    used_ = (used_ + 1) % 32;
  }
  std::vector<std::uint32_t> words_;
  unsigned used_ = 0;
};

// Equal frames of silence, of the given payload or filling what the size
// leaves after the header; stops when the next frame would not fit.
void PutFrames(BitWriter& w, std::uint64_t frames, unsigned frameBits, std::size_t fileSize) {
  if (frames == 0) return;
  // Frames of a given payload without a size take what they need.
  const std::uint64_t total = fileSize == 0 && frameBits != 0 ? std::numeric_limits<std::uint64_t>::max()
                                                              : static_cast<std::uint64_t>(fileSize) * 8;
  // Leaves before the unsigned subtraction below could wrap.
  if (total <= w.BitCount()) return;
  std::uint64_t perFrame = (total - w.BitCount()) / frames;
  // Each frame starts with a 20-bit length that does not count itself, which also caps the payload
  // at 0xFFFFF. For SV7 with 1000 bytes and 10 frames, (8000 - 200) / 10 = 780 bits per frame, so
  // the payload is 760.
  std::uint64_t payload = perFrame > 20 ? std::min<std::uint64_t>(perFrame - 20, 0xFFFFF) : 0;
  if (frameBits != 0) payload = std::min<std::uint64_t>(frameBits, 0xFFFFF);
  for (std::uint64_t i = 0; i < frames && w.BitCount() + 20 + payload <= total; ++i) {
    w.Put(static_cast<std::uint32_t>(payload), 20);
    w.PutZeros(payload);
  }
}

// Throws on a value that would spill into the neighbouring field. The 32-bit case skips the test
// because shifting by 32 is undefined.
std::uint32_t Field(unsigned value, unsigned bits, unsigned low) {
  if (bits < 32 && value >= (1u << bits)) throw std::invalid_argument("field value too wide");
  return static_cast<std::uint32_t>(value) << low;
}

}  // namespace

int Sv7Frequency(unsigned frequencyIndex) {
  static const int kRates[4] = {44100, 48000, 37800, 32000};
  return kRates[frequencyIndex & 3];
}

Bytes Sv7Stream(const Sv7Header& h, std::size_t fileSize) {
  BitWriter w;
  // Word 0: "MP+" and the version byte.
  w.Put(static_cast<std::uint32_t>(h.versionByte) << 24 | '+' << 16 | 'P' << 8 | 'M', 32);
  w.Put(h.frames, 32);
  w.Put(Field(h.intensityStereo, 1, 31) | Field(h.midSide, 1, 30) | Field(h.maxBand, 6, 24) |
            Field(h.profile, 4, 20) | Field(h.frequencyIndex, 2, 16),
        32);
  w.Put(0, 32);  // title peak and gain
  w.Put(0, 32);  // album peak and gain
  // True gapless, with the valid samples of the last frame.
  w.Put(Field(1, 1, 31) | Field(h.lastFrameSamples, 11, 20), 32);
  w.Put(h.encoderVersion, 8);
  PutFrames(w, h.frames, h.frameBits, fileSize);
  return w.Finish(fileSize);
}

Bytes Sv456Stream(const Sv456Header& h, std::size_t fileSize) {
  BitWriter w;
  w.Put(Field(h.headerBitrate, 9, 23) | Field(h.intensityStereo, 1, 22) | Field(h.midSide, 1, 21) |
            Field(h.version, 10, 11) | Field(h.maxBand, 5, 6) | Field(h.blockSize, 6, 0),
        32);
  if (h.version < 5) {
    // The count takes 16 bits here, so the frames begin in the middle of a word, at bit 48.
    w.Put(h.frames & 0xFFFF, 16);
  } else {
    w.Put(h.frames, 32);
  }
  // Versions 4 and 5 store one frame more than they hold.
  std::uint64_t stored = h.version < 5 ? (h.frames & 0xFFFF) : h.frames;
  // The test for zero keeps an empty stream from wrapping to a huge frame count.
  PutFrames(w, h.version < 6 && stored > 0 ? stored - 1 : stored, h.frameBits, fileSize);
  return w.Finish(fileSize);
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Sv8Size(std::uint64_t value) {
  Bytes out;
  do {
    // Digits are found from the lowest up and inserted in front; all but the last byte carry 0x80.
    // 300 gives 82 2C, and 0 still gives one byte.
    out.insert(out.begin(), static_cast<std::uint8_t>((value & 0x7F) | (out.empty() ? 0 : 0x80)));
    value >>= 7;
  } while (value != 0);
  return out;
}

// A payload of 124 bytes gives size 127 in one byte. With 125 the first guess of 128 needs two
// size bytes, so the size settles at 129.
Bytes Sv8PacketBytes(const char* key, const Bytes& payload) {
  // The size counts itself: grow it until it does.
  std::uint64_t size = 2 + 1 + payload.size();
  while (2 + Sv8Size(size).size() + payload.size() != size) size = 2 + Sv8Size(size).size() + payload.size();
  Bytes out = {static_cast<std::uint8_t>(key[0]), static_cast<std::uint8_t>(key[1])};
  Bytes sizeBytes = Sv8Size(size);
  out.insert(out.end(), sizeBytes.begin(), sizeBytes.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

namespace {

std::uint32_t Crc32(const Bytes& bytes, std::size_t from) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace

Bytes Sv8Stream(const Sv8Header& h) {
  // The four zeros hold the place of the checksum, which is computed from offset 4 on and filled
  // in once the fields are complete.
  Bytes sh = {0, 0, 0, 0, h.streamVersion};
  Bytes samples = Sv8Size(h.samples), silence = Sv8Size(h.beginningSilence);
  sh.insert(sh.end(), samples.begin(), samples.end());
  sh.insert(sh.end(), silence.begin(), silence.end());
  sh.push_back(static_cast<std::uint8_t>(h.frequencyIndex << 5 | ((h.maxBands - 1) & 0x1F)));
  // Channels are stored less one: 2 channels with mid-side and block power 3 give 0x1B.
  sh.push_back(static_cast<std::uint8_t>(((h.channels - 1) & 0x0F) << 4 | (h.midSide ? 8 : 0) | (h.blockPower & 7)));
  // Flipping one bit guarantees a stored checksum that does not match the fields.
  std::uint32_t crc = Crc32(sh, 4) ^ (h.damageCrc ? 1u : 0u);
  for (int i = 0; i < 4; ++i) sh[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));

  Bytes out = {'M', 'P', 'C', 'K'};
  out = Concat(out, Sv8PacketBytes("SH", sh));
  if (h.replayGain) out = Concat(out, Sv8PacketBytes("RG", {1, 0, 0, 0, 0, 0, 0, 0, 0}));
  if (h.encoderInfo) out = Concat(out, Sv8PacketBytes("EI", {static_cast<std::uint8_t>(h.profile << 1), 1, 30, 1}));
  out = Concat(out, Sv8PacketBytes("SO", {0}));
  // audioBytes counts payload without packet headers: 9000 makes packets of 4000, 4000 and 1000,
  // and 0 makes none.
  for (std::size_t left = h.audioBytes; left > 0;) {
    std::size_t piece = std::min<std::size_t>(left, 4000);
    out = Concat(out, Sv8PacketBytes("AP", Bytes(piece, 0x5A)));
    left -= piece;
  }
  return Concat(out, Sv8PacketBytes("SE", {}));
}

}  // namespace audioinfo::test
