// APEv2 (and APEv1) tags laid out byte by byte for fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace audioinfo::test {

struct ApeItemLayout {
  std::string key;
  Bytes value;
  std::uint32_t flags = 0;  // 2: binary
};

ApeItemLayout ApeText(const std::string& key, const std::string& text);
ApeItemLayout ApeBinary(const std::string& key, const Bytes& value);

struct ApeTagLayout {
  std::vector<ApeItemLayout> items;
  bool withHeader = true;
  std::uint32_t version = 2000;
  // Overrides of the footer's fields, to make damaged tags.
  std::int64_t countOverride = -1;
  std::int64_t sizeOverride = -1;
};

Bytes ApeTagBytes(const ApeTagLayout& layout);

}  // namespace audioinfo::test
