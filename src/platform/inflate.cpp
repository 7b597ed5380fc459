/*
 * Decompresses a zlib stream held in memory, either whole with its checksum verified or as much as
 * a cut-off beginning yields. Both entry points check the two header bytes, then let an Inflater
 * walk the deflate blocks, which pull bits from one shared reader and append to one output buffer.
 * That buffer is also the history that back-references copy from, so it has to stay whole until
 * the last block ends. How decoding stopped decides what each entry point hands back.
 */
#include "platform/inflate.h"

#include <array>

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Done ends a block or the whole run. OutOfInput and Full stay apart from Damaged because
// InflateZlibStart still returns the output after those two.
enum class Stop { Done, Damaged, OutOfInput, Full };

// Bits in the order deflate packs them: each byte's lowest bit first.
class Bits {
 public:
  explicit Bits(ByteSpan in) : in_(in) {}

  // Tops up the buffer a byte at a time above the bits still held, then cuts n off the low end. At
  // most 7 bits are left over and no caller asks for more than 13, so the buffer never holds more
  // than 20 of its 32 bits. Asking for 0 bits succeeds with value 0, which the symbols without
  // extra bits rely on.
  bool Take(int n, std::uint32_t& value) {
    while (count_ < n) {
      if (at_ >= in_.size()) return false;
      buffer_ |= std::uint32_t{in_[at_++]} << count_;
      count_ += 8;
    }
    value = buffer_ & ((std::uint32_t{1} << n) - 1);
    buffer_ >>= n;
    count_ -= n;
    return true;
  }
  // To the next byte boundary; what follows is read a byte at a time.
  void Align() {
    // Fewer than 8 bits are held after a successful Take, so only the rest of a byte already
    // fetched is dropped.
    buffer_ = 0;
    count_ = 0;
  }
  std::size_t Left() const { return in_.size() - at_; }
  // Has no bounds check: callers test Left() first.
  std::uint8_t Byte() { return in_[at_++]; }

 private:
  ByteSpan in_;
  std::size_t at_ = 0;
  std::uint32_t buffer_ = 0;
  int count_ = 0;  // below 8 after each Take
};

constexpr int kMaxBits = 15;

// A canonical prefix code: how many codes of each length, and the symbols
// in code order.
struct Code {
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, 288> symbol{};
};

// False for lengths that give more codes than fit (an incomplete code is
// taken: an unused code reads as damage).
bool Build(Code& code, const std::uint8_t* lengths, std::size_t n) {
  code.count.fill(0);
  for (std::size_t i = 0; i < n; ++i) ++code.count[lengths[i]];
  // Counts the codes still free at each length, doubling with every added bit. Three codes of
  // length 1 give 2 - 3 = -1, so they are refused.
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left = (left << 1) - code.count[len];
    if (left < 0) return false;
  }
  std::array<std::uint16_t, kMaxBits + 1> next{};
  // Turns the counts into the first slot of each length in the symbol table. Lengths {2, 1, 2}
  // give slot 0 to length 1 and slot 1 to length 2, so the table reads 1, 0, 2. Length 0 marks an
  // unused symbol and gets no slot.
  for (int len = 1; len < kMaxBits; ++len) next[len + 1] = static_cast<std::uint16_t>(next[len] + code.count[len]);
  for (std::size_t i = 0; i < n; ++i) {
    if (lengths[i] != 0) code.symbol[next[lengths[i]]++] = static_cast<std::uint16_t>(i);
  }
  return true;
}

constexpr int kNoInput = -1, kBadCode = -2;

// Reads one bit at a time, keeping the first code of the current length and the table index where
// that length starts. With the table 1, 0, 2 above, bit 1 is past the single code of length 1;
// first and value become 2, and a following 0 gives index 1, symbol 0.
int Decode(Bits& bits, const Code& code) {
  int value = 0, first = 0, index = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    std::uint32_t bit = 0;
    if (!bits.Take(1, bit)) return kNoInput;
    value |= static_cast<int>(bit);
    const int count = code.count[len];
    if (value - first < count) return code.symbol[static_cast<std::size_t>(index + value - first)];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return kBadCode;
}

// A length symbol, less 257, picks a base and a number of extra bits to add: symbol 266 is entry
// 9, base 13 with one extra bit, so 13 or 14. Distances work the same way from their own tables.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                             33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class Inflater {
 public:
  Inflater(ByteSpan in, std::size_t limit) : bits_(in), limit_(limit) {}

  Stop Run() {
    std::uint32_t last = 0, type = 0;
    do {
      if (!bits_.Take(1, last) || !bits_.Take(2, type)) return Stop::OutOfInput;
      // Stands for block type 3, which none of the branches below handles.
      Stop stop = Stop::Damaged;
      if (type == 0) stop = Stored();
      if (type == 1) stop = Fixed();
      if (type == 2) stop = Dynamic();
      if (stop != Stop::Done) return stop;
    } while (!last);
    return Stop::Done;
  }

  Bits& bits() { return bits_; }
  Bytes& out() { return out_; }

 private:
  bool Full() const { return out_.size() >= limit_; }

  Stop Stored() {
    bits_.Align();
    if (bits_.Left() < 4) return Stop::OutOfInput;
    const std::uint8_t b0 = bits_.Byte(), b1 = bits_.Byte(), b2 = bits_.Byte(), b3 = bits_.Byte();
    const unsigned length = b0 | (b1 << 8u), check = b2 | (b3 << 8u);
    // The length is followed by its complement: 5 is stored as 05 00 FA FF.
    if ((length ^ 0xFFFFu) != check) return Stop::Damaged;
    for (unsigned i = 0; i < length; ++i) {
      // Tested only when another byte is due, so output of exactly the limit can still end as
      // Done.
      if (Full()) return Stop::Full;
      if (bits_.Left() == 0) return Stop::OutOfInput;
      out_.push_back(bits_.Byte());
    }
    return Stop::Done;
  }

  Stop Fixed() {
    static const std::pair<Code, Code> codes = [] {
      std::pair<Code, Code> c;
      std::array<std::uint8_t, 288> lengths{};
      for (std::size_t i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
      Build(c.first, lengths.data(), lengths.size());
      lengths.fill(5);
      // Only 30 of the 32 five-bit patterns get a symbol; the other two decode as kBadCode.
      Build(c.second, lengths.data(), 30);
      return c;
    }();
    return Codes(codes.first, codes.second);
  }

  Stop Dynamic() {
    std::uint32_t literals = 0, distances = 0, lengthCodes = 0;
    if (!bits_.Take(5, literals) || !bits_.Take(5, distances) || !bits_.Take(4, lengthCodes)) return Stop::OutOfInput;
    literals += 257;
    distances += 1;
    lengthCodes += 4;
    // The raw fields can reach 288 and 32, more than the lengths array below has room for.
    if (literals > 286 || distances > 30) return Stop::Damaged;
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> codeLengths{};
    for (std::uint32_t i = 0; i < lengthCodes; ++i) {
      std::uint32_t len = 0;
      if (!bits_.Take(3, len)) return Stop::OutOfInput;
      // Lengths that are not sent stay 0, so their symbols are unused.
      codeLengths[kOrder[i]] = static_cast<std::uint8_t>(len);
    }
    Code lengthCode;
    if (!Build(lengthCode, codeLengths.data(), codeLengths.size())) return Stop::Damaged;

    // Both codes' lengths share one array because a repeat may run from the literals into the
    // distances.
    std::array<std::uint8_t, 286 + 30> lengths{};
    const std::uint32_t total = literals + distances;
    for (std::uint32_t at = 0; at < total;) {
      const int symbol = Decode(bits_, lengthCode);
      if (symbol == kNoInput) return Stop::OutOfInput;
      if (symbol < 0) return Stop::Damaged;
      if (symbol < 16) {
        lengths[at++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint32_t repeat = 0;
      std::uint8_t value = 0;
      if (symbol == 16) {
        if (at == 0) return Stop::Damaged;
        value = lengths[at - 1];
        if (!bits_.Take(2, repeat)) return Stop::OutOfInput;
        repeat += 3;
      } else if (symbol == 17) {
        if (!bits_.Take(3, repeat)) return Stop::OutOfInput;
        repeat += 3;
      } else {
        if (!bits_.Take(7, repeat)) return Stop::OutOfInput;
        repeat += 11;
      }
      // Checked before the run is written, which keeps it inside the array.
      if (at + repeat > total) return Stop::Damaged;
      while (repeat-- > 0) lengths[at++] = value;
    }
    if (lengths[256] == 0) return Stop::Damaged;  // no end of block
    Code literal, distance;
    if (!Build(literal, lengths.data(), literals) || !Build(distance, lengths.data() + literals, distances)) {
      return Stop::Damaged;
    }
    return Codes(literal, distance);
  }

  Stop Codes(const Code& literal, const Code& distance) {
    for (;;) {
      int symbol = Decode(bits_, literal);
      if (symbol == kNoInput) return Stop::OutOfInput;
      if (symbol < 0) return Stop::Damaged;
      if (symbol < 256) {
        if (Full()) return Stop::Full;
        out_.push_back(static_cast<std::uint8_t>(symbol));
        continue;
      }
      if (symbol == 256) return Stop::Done;
      symbol -= 257;
      // The fixed code can yield 286 and 287, which have no table entry.
      if (symbol >= 29) return Stop::Damaged;
      std::uint32_t extra = 0;
      if (!bits_.Take(kLengthExtra[symbol], extra)) return Stop::OutOfInput;
      const std::size_t length = kLengthBase[symbol] + extra;
      const int d = Decode(bits_, distance);
      if (d == kNoInput) return Stop::OutOfInput;
      if (d < 0 || d >= 30) return Stop::Damaged;
      if (!bits_.Take(kDistanceExtra[d], extra)) return Stop::OutOfInput;
      const std::size_t back = kDistanceBase[d] + extra;
      // A distance may not reach back before the first output byte.
      if (back > out_.size()) return Stop::Damaged;
      // Copies byte by byte because the source may overlap what is being written: after "ab",
      // distance 2 and length 5 give "abababa".
      for (std::size_t i = 0; i < length; ++i) {
        if (Full()) return Stop::Full;
        out_.push_back(out_[out_.size() - back]);
      }
    }
  }

  Bits bits_;
  std::size_t limit_;
  Bytes out_;
};

// For example 78 9C passes: 0x789C is 30876, which is 996 times 31.
bool HeaderIsGood(ByteSpan stream) {
  if (stream.size() < 2) return false;
  const unsigned method = stream[0], flags = stream[1];
  // Deflate with a window of at most 32 KiB, a valid check, no preset dictionary.
  return (method & 0x0F) == 8 && (method >> 4) <= 7 && (method * 256 + flags) % 31 == 0 && (flags & 0x20) == 0;
}

// Reducing at every byte keeps both sums below 65521, so they cannot overflow and each fits its
// 16-bit half. Empty data gives 1.
std::uint32_t Adler32(const Bytes& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

}  // namespace

// All or nothing: a stream that is cut short, damaged, larger than limit or fails its checksum
// gives nullopt. Bytes after the checksum are ignored.
std::optional<std::vector<std::uint8_t>> InflateZlib(ByteSpan stream, std::size_t limit) {
  if (!HeaderIsGood(stream)) return std::nullopt;
  Inflater inflater(stream.subspan(2), limit);
  if (inflater.Run() != Stop::Done) return std::nullopt;
  Bits& bits = inflater.bits();
  // The last block may end inside a byte, while the checksum starts on the next whole one, high
  // byte first.
  bits.Align();
  if (bits.Left() < 4) return std::nullopt;
  std::uint32_t check = 0;
  for (int i = 0; i < 4; ++i) check = (check << 8) | bits.Byte();
  if (check != Adler32(inflater.out())) return std::nullopt;
  return std::move(inflater.out());
}

// Running out of input or reaching the limit counts as success here, and the result may be empty.
// The checksum is not compared, even when the stream is complete.
std::optional<std::vector<std::uint8_t>> InflateZlibStart(ByteSpan start, std::size_t limit) {
  if (!HeaderIsGood(start)) return std::nullopt;
  Inflater inflater(start.subspan(2), limit);
  if (inflater.Run() == Stop::Damaged) return std::nullopt;
  return std::move(inflater.out());
}

}  // namespace audioinfo
