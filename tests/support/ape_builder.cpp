/*
 * Serialises a list of key and value items into an APE tag, with an optional header in front and a
 * footer always behind, both built from the same version, size and count.
 */
#include "support/ape_builder.h"

#include "support/byte_builder.h"

namespace audioinfo::test {

ApeItemLayout ApeText(const std::string& key, const std::string& text) { return {key, Bytes(text.begin(), text.end()), 0}; }
ApeItemLayout ApeBinary(const std::string& key, const Bytes& value) { return {key, value, 2}; }

Bytes ApeTagBytes(const ApeTagLayout& layout) {
  ByteBuilder items;
  for (const ApeItemLayout& item : layout.items) {
    items.U32LE(static_cast<std::uint32_t>(item.value.size())).U32LE(item.flags).Text(item.key).U8(0).Bytes(item.value);
  }
  // The size covers items and the 32-byte footer, not the header: key "Title" with value "abc"
  // takes 17 bytes, giving 49. Negative overrides mean computed, so 0 can be forced.
  const auto size = layout.sizeOverride >= 0 ? static_cast<std::uint32_t>(layout.sizeOverride)
                                           : static_cast<std::uint32_t>(items.size() + 32);
  const auto count = layout.countOverride >= 0 ? static_cast<std::uint32_t>(layout.countOverride)
                                             : static_cast<std::uint32_t>(layout.items.size());
  const std::uint32_t flags = layout.withHeader ? 0x80000000u : 0;
  ByteBuilder out;
  if (layout.withHeader) out.Text("APETAGEX").U32LE(layout.version).U32LE(size).U32LE(count).U32LE(flags | 0x20000000u).Zeros(8);
  out.Bytes(items.bytes());
  out.Text("APETAGEX").U32LE(layout.version).U32LE(size).U32LE(count).U32LE(flags).Zeros(8);
  return out.Build();
}

}  // namespace audioinfo::test
