// Little-endian loads and stores, and a cursor that reads within a span and
// notes when a read would leave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "formats/wma/asf_guid.h"
#include "platform/text/utf.h"

namespace audioinfo {

inline std::uint16_t LoadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t LoadU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(LoadU32(p)) | static_cast<std::uint64_t>(LoadU32(p + 4)) << 32;
}
inline void StoreU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

class ByteCursor {
 public:
  ByteCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return at_; }
  std::size_t left() const { return size_ - at_; }

  // Null (and the cursor spent) when fewer than n bytes are left.
  const std::uint8_t* Take(std::size_t n) {
    if (!ok_ || n > size_ - at_) {
      ok_ = false;
      at_ = size_;
      return nullptr;
    }
    const std::uint8_t* p = data_ + at_;
    at_ += n;
    return p;
  }
  void Skip(std::size_t n) { Take(n); }
  std::uint16_t U16() {
    const std::uint8_t* p = Take(2);
    return p ? LoadU16(p) : 0;
  }
  std::uint32_t U32() {
    const std::uint8_t* p = Take(4);
    return p ? LoadU32(p) : 0;
  }
  std::uint64_t U64() {
    const std::uint8_t* p = Take(8);
    return p ? LoadU64(p) : 0;
  }
  AsfGuid ReadAsfGuid() {
    AsfGuid g;
    if (const std::uint8_t* p = Take(16)) std::memcpy(g.bytes.data(), p, 16);
    return g;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// Appends little-endian values and UTF-16LE text to a byte vector.
class ByteWriter {
 public:
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  ByteWriter& U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ByteWriter& U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8)); }
  ByteWriter& U32(std::uint32_t v) {
    return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16));
  }
  ByteWriter& U64(std::uint64_t v) {
    return U32(static_cast<std::uint32_t>(v)).U32(static_cast<std::uint32_t>(v >> 32));
  }
  ByteWriter& WriteAsfGuid(const AsfGuid& g) { return Raw(g.bytes.data(), g.bytes.size()); }
  ByteWriter& Raw(const std::uint8_t* p, std::size_t n) {
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  ByteWriter& Raw(const std::vector<std::uint8_t>& b) { return Raw(b.data(), b.size()); }
  // The characters and no terminator.
  ByteWriter& Utf16(std::u16string_view text) {
    AppendUtf16(bytes_, text, ByteOrder::Little, false);
    return *this;
  }
  // Patches a 64-bit value written earlier.
  void PatchU64(std::size_t at, std::uint64_t v) { StoreU64(bytes_.data() + at, v); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace audioinfo
