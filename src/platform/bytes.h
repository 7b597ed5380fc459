// The byte toolkit every parser and writer uses: little- and big-endian
// loads and stores, a bounded cursor over bytes in memory, and a writer that
// appends to a byte vector. Bounds are a property of the cursor: a read past
// its end yields zeros and marks it failed, and never touches a byte outside
// the span it was given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace audioinfo {

using ByteSpan = std::span<const std::uint8_t>;

// The order of a number's bytes in a file: RIFF and ASF little-endian, IFF and MP4 big-endian.
enum class ByteOrder { Little, Big };

inline std::uint16_t LoadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline std::uint64_t LoadLe64(const std::uint8_t* p) { return LoadLe32(p) | std::uint64_t{LoadLe32(p + 4)} << 32; }

inline std::uint16_t LoadBe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t LoadBe24(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}
inline std::uint32_t LoadBe32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
inline std::uint64_t LoadBe64(const std::uint8_t* p) { return std::uint64_t{LoadBe32(p)} << 32 | LoadBe32(p + 4); }

// Four bytes of seven bits each, most significant first (ID3v2 sizes).
inline std::uint32_t LoadSynchsafe32(const std::uint8_t* p) {
  return std::uint32_t{p[0] & 0x7Fu} << 21 | std::uint32_t{p[1] & 0x7Fu} << 14 | std::uint32_t{p[2] & 0x7Fu} << 7 |
         (p[3] & 0x7Fu);
}

inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreLe64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreBe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void StoreBe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline void StoreBe64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
}
inline void StoreSynchsafe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (21 - 7 * i)) & 0x7F);
}

// Reads within a span. Once a read would leave the span the cursor is
// failed: it stays at the end and every later read gives zeros.
class ByteCursor {
 public:
  ByteCursor() = default;
  explicit ByteCursor(ByteSpan bytes) : bytes_(bytes) {}
  ByteCursor(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  bool ok() const { return ok_; }
  bool failed() const { return !ok_; }
  std::size_t position() const { return at_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t left() const { return bytes_.size() - at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }
  // True when every byte was read and no read went past the end: a structure
  // consumed exactly what its header declared.
  bool ConsumedExactly() const { return ok_ && AtEnd(); }

  // The next n bytes; empty (and the cursor failed) when fewer are left.
  ByteSpan Take(std::size_t n) {
    if (!ok_ || n > left()) {
      Fail();
      return {};
    }
    ByteSpan taken = bytes_.subspan(at_, n);
    at_ += n;
    return taken;
  }
  // What is left, and the cursor at its end.
  ByteSpan Rest() {
    ByteSpan rest = bytes_.subspan(at_);
    at_ = bytes_.size();
    return rest;
  }
  // A cursor over the next n bytes, for a structure of declared size; the
  // parent moves past them.
  ByteCursor Child(std::size_t n) {
    ByteSpan taken = Take(n);
    ByteCursor child(taken);
    if (!ok_) child.Fail();
    return child;
  }
  void Skip(std::size_t n) { Take(n); }
  // Moves to an absolute position within the span; past the end fails.
  void Seek(std::size_t position) {
    if (position > bytes_.size()) {
      Fail();
      return;
    }
    if (ok_) at_ = position;
  }
  // Copies n bytes out; zeros when they are not there.
  void Copy(void* out, std::size_t n) {
    ByteSpan taken = Take(n);
    if (taken.empty()) std::memset(out, 0, n);
    else std::memcpy(out, taken.data(), n);
  }

  std::uint8_t U8() { return Load<1>([](const std::uint8_t* p) { return *p; }); }
  std::uint16_t Le16() { return Load<2>(LoadLe16); }
  std::uint32_t Le32() { return Load<4>(LoadLe32); }
  std::uint64_t Le64() { return Load<8>(LoadLe64); }
  std::uint16_t Be16() { return Load<2>(LoadBe16); }
  std::uint32_t Be24() { return Load<3>(LoadBe24); }
  std::uint32_t Be32() { return Load<4>(LoadBe32); }
  std::uint64_t Be64() { return Load<8>(LoadBe64); }
  std::uint32_t Synchsafe32() { return Load<4>(LoadSynchsafe32); }

  // The bytes of a text field as they lie, without interpretation.
  std::string_view Chars(std::size_t n) {
    ByteSpan taken = Take(n);
    return std::string_view(reinterpret_cast<const char*>(taken.data()), taken.size());
  }

  // True (and the cursor moved past them) when the next bytes are these.
  bool Expect(std::string_view literal) {
    if (left() < literal.size() || std::memcmp(bytes_.data() + at_, literal.data(), literal.size()) != 0) {
      return false;
    }
    at_ += literal.size();
    return true;
  }

 private:
  template <std::size_t N, typename F>
  auto Load(F load) -> decltype(load(static_cast<const std::uint8_t*>(nullptr))) {
    ByteSpan taken = Take(N);
    return taken.empty() ? 0 : load(taken.data());
  }
  void Fail() {
    ok_ = false;
    at_ = bytes_.size();
  }

  ByteSpan bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// Appends values to a byte vector, and patches values written earlier.
class ByteWriter {
 public:
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }
  std::size_t size() const { return bytes_.size(); }

  ByteWriter& U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ByteWriter& Le16(std::uint16_t v) { return Store<2>(StoreLe16, v); }
  ByteWriter& Le32(std::uint32_t v) { return Store<4>(StoreLe32, v); }
  ByteWriter& Le64(std::uint64_t v) { return Store<8>(StoreLe64, v); }
  ByteWriter& Be16(std::uint16_t v) { return Store<2>(StoreBe16, v); }
  ByteWriter& Be32(std::uint32_t v) { return Store<4>(StoreBe32, v); }
  ByteWriter& Be64(std::uint64_t v) { return Store<8>(StoreBe64, v); }
  ByteWriter& Synchsafe32(std::uint32_t v) { return Store<4>(StoreSynchsafe32, v); }
  ByteWriter& Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  ByteWriter& Raw(ByteSpan bytes) { return Raw(bytes.data(), bytes.size()); }
  ByteWriter& Chars(std::string_view text) { return Raw(text.data(), text.size()); }
  // UTF-16 code units, little-endian, without a terminator.
  ByteWriter& Utf16Le(std::u16string_view text) {
    for (char16_t c : text) Le16(static_cast<std::uint16_t>(c));
    return *this;
  }
  ByteWriter& Fill(std::size_t n, std::uint8_t value) {
    bytes_.insert(bytes_.end(), n, value);
    return *this;
  }

  void PatchLe32(std::size_t at, std::uint32_t v) { StoreLe32(bytes_.data() + at, v); }
  void PatchLe64(std::size_t at, std::uint64_t v) { StoreLe64(bytes_.data() + at, v); }
  void PatchBe32(std::size_t at, std::uint32_t v) { StoreBe32(bytes_.data() + at, v); }
  void PatchSynchsafe32(std::size_t at, std::uint32_t v) { StoreSynchsafe32(bytes_.data() + at, v); }

 private:
  template <std::size_t N, typename F, typename V>
  ByteWriter& Store(F store, V v) {
    std::uint8_t piece[N];
    store(piece, v);
    bytes_.insert(bytes_.end(), piece, piece + N);
    return *this;
  }

  std::vector<std::uint8_t> bytes_;
};

}  // namespace audioinfo
