// Fuzzes the zlib inflater: any input inflates within its limit or gives
// nothing, the start of a stream agrees with the whole, and a stream that
// inflates whole inflates alike under a limit of exactly its size.
#include <algorithm>
#include <cstdlib>

#include "platform/inflate.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const audioinfo::ByteSpan input(data, size);
  constexpr std::size_t kLimit = 1 << 20;
  const std::optional<std::vector<std::uint8_t>> whole = audioinfo::InflateZlib(input, kLimit);
  const std::optional<std::vector<std::uint8_t>> start = audioinfo::InflateZlibStart(input, 4096);
  if (whole) {
    Check(whole->size() <= kLimit);
    Check(start && start->size() == std::min<std::size_t>(whole->size(), 4096));
    Check(std::equal(start->begin(), start->end(), whole->begin()));
    Check(audioinfo::InflateZlib(input, whole->size()) == whole);
  }
  if (start) Check(start->size() <= 4096);
  return 0;
}
