// Little helpers to lay out binary fixtures byte by byte.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace audioinfo::test {

// Collects bytes in one growing vector, in the order of the calls. The wider integers are built
// from U8 through the 16-bit calls, so byte order is fixed by shifts and does not depend on the
// host: U32LE(0x11223344) appends 44 33 22 11 and U32BE appends 11 22 33 44. The appending calls
// return the builder for chaining. Build copies the bytes, while bytes() refers to the live
// vector.
class ByteBuilder {
 public:
  ByteBuilder& U8(std::uint8_t v) { bytes_.push_back(v); return *this; }
  ByteBuilder& U16LE(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  ByteBuilder& U32LE(std::uint32_t v) { return U16LE(v & 0xFFFF).U16LE(static_cast<std::uint16_t>(v >> 16)); }
  ByteBuilder& U64LE(std::uint64_t v) { return U32LE(v & 0xFFFFFFFFu).U32LE(static_cast<std::uint32_t>(v >> 32)); }
  ByteBuilder& U16BE(std::uint16_t v) { return U8(v >> 8).U8(v & 0xFF); }
  ByteBuilder& U32BE(std::uint32_t v) { return U16BE(static_cast<std::uint16_t>(v >> 16)).U16BE(v & 0xFFFF); }
  ByteBuilder& Text(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  ByteBuilder& Bytes(const std::vector<std::uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  ByteBuilder& Zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> Build() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace audioinfo::test
