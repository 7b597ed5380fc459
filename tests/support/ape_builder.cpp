#include "support/ape_builder.h"

#include "support/byte_builder.h"

namespace audioinfo::test {

ApeItemSpec ApeText(const std::string& key, const std::string& text) { return {key, Bytes(text.begin(), text.end()), 0}; }
ApeItemSpec ApeBinary(const std::string& key, const Bytes& value) { return {key, value, 2}; }

Bytes ApeTagBytes(const ApeTagSpec& spec) {
  ByteBuilder items;
  for (const ApeItemSpec& item : spec.items) {
    items.U32LE(static_cast<std::uint32_t>(item.value.size())).U32LE(item.flags).Text(item.key).U8(0).Bytes(item.value);
  }
  const auto size = spec.sizeOverride >= 0 ? static_cast<std::uint32_t>(spec.sizeOverride)
                                           : static_cast<std::uint32_t>(items.size() + 32);
  const auto count = spec.countOverride >= 0 ? static_cast<std::uint32_t>(spec.countOverride)
                                             : static_cast<std::uint32_t>(spec.items.size());
  const std::uint32_t flags = spec.withHeader ? 0x80000000u : 0;
  ByteBuilder out;
  if (spec.withHeader) out.Text("APETAGEX").U32LE(spec.version).U32LE(size).U32LE(count).U32LE(flags | 0x20000000u).Zeros(8);
  out.Bytes(items.bytes());
  out.Text("APETAGEX").U32LE(spec.version).U32LE(size).U32LE(count).U32LE(flags).Zeros(8);
  return out.Build();
}

}  // namespace audioinfo::test
