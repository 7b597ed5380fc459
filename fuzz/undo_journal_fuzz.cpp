// The undo journal check over any bytes: a journal beside a file may be
// anything a crash, a power loss or another user left.
#include <cstddef>
#include <cstdint>

#include "platform/undo_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  audioinfo::MemoryByteSource source(audioinfo::ByteSpan(data, size));
  if (auto checked = audioinfo::CheckUndoJournal(source)) {
    for (const auto& region : checked->regions) {
      if (region.offset < 0 || region.length < 0 || region.offset + region.length > checked->oldLength ||
          region.journalOffset + region.length > static_cast<std::int64_t>(size)) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
