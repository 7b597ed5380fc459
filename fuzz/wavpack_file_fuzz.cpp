// Fuzzes the WavPack reader (block headers, metadata sub-blocks, the tags at the end)
// and its tag save, in memory (see end_tagged_checks.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "end_tagged_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  audioinfo::fuzz::FuzzAs(audioinfo::WavPackFormatRow(), std::vector<std::uint8_t>(data, data + size));
  return 0;
}
