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
    words_.insert(words_.end(), static_cast<std::size_t>(bits / 32), 0u);
    for (std::uint64_t i = 0; i < bits % 32; ++i) PutBit(0);
  }
  std::uint64_t BitCount() const { return words_.size() * 32 - (used_ ? 32 - used_ : 0); }
  Bytes Finish(std::size_t fileSize) const {
    Bytes out;
    out.reserve(std::max(fileSize, words_.size() * 4));
    for (std::uint32_t w : words_) {
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
    }
    if (out.size() < fileSize) out.resize(fileSize, 0);
    return out;
  }

 private:
  void PutBit(std::uint32_t bit) {
    if (used_ == 0) words_.push_back(0);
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
  if (total <= w.BitCount()) return;
  std::uint64_t perFrame = (total - w.BitCount()) / frames;
  std::uint64_t payload = perFrame > 20 ? std::min<std::uint64_t>(perFrame - 20, 0xFFFFF) : 0;
  if (frameBits != 0) payload = std::min<std::uint64_t>(frameBits, 0xFFFFF);
  for (std::uint64_t i = 0; i < frames && w.BitCount() + 20 + payload <= total; ++i) {
    w.Put(static_cast<std::uint32_t>(payload), 20);
    w.PutZeros(payload);
  }
}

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
    w.Put(h.frames & 0xFFFF, 16);
  } else {
    w.Put(h.frames, 32);
  }
  // Versions 4 and 5 store one frame more than they hold.
  std::uint64_t stored = h.version < 5 ? (h.frames & 0xFFFF) : h.frames;
  PutFrames(w, h.version < 6 && stored > 0 ? stored - 1 : stored, h.frameBits, fileSize);
  return w.Finish(fileSize);
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace audioinfo::test
