// The undo journal of an in-place save: the file it belongs to, the file's
// old length, and the old bytes of every range the save overwrites or cuts
// off. Written and synced before the first byte of the file changes; the
// next open of the file puts those bytes back when it finds one.
//
// Layout (little-endian): "AI2UNDO1", the file's volume, index and birth
// (8 bytes each), the old length (8), the region count (4) and 4 zero bytes;
// per region its offset (8), its length (8) and its bytes; last, a 64-bit
// checksum of everything before it. A journal that a crash or a power loss
// cut short fails the checksum: the file was not touched yet.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/byte_source.h"
#include "platform/bytes.h"
#include "platform/file.h"

namespace audioinfo {

struct UndoRegion {
  std::int64_t offset = 0;
  std::vector<std::uint8_t> bytes;  // what the file held there
};

struct UndoJournal {
  FileIdentity identity;
  std::int64_t oldLength = 0;
  std::vector<UndoRegion> regions;
};

std::vector<std::uint8_t> EncodeUndoJournal(const UndoJournal& journal);

// A journal that passed every check, with its regions' bytes left in the
// journal file: where each begins there (journalOffset).
struct UndoRegionInJournal {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  std::int64_t journalOffset = 0;
};

struct CheckedUndoJournal {
  FileIdentity identity;
  std::int64_t oldLength = 0;
  std::vector<UndoRegionInJournal> regions;
};

// Reads and checks a journal (its bytes may be anything): none unless the
// layout holds exactly, every region lies within the old length and the
// checksum matches.
std::optional<CheckedUndoJournal> CheckUndoJournal(const ByteSource& journal);

// The checksum of the journal: a 64-bit hash fed in pieces of any size.
class JournalChecksum {
 public:
  void Add(ByteSpan bytes);
  std::uint64_t Value() const;

 private:
  void Mix(std::uint64_t word);

  std::uint64_t state_ = 0x9E3779B97F4A7C15u;
  std::uint64_t length_ = 0;
  std::uint8_t pending_[8] = {};
  std::size_t pendingCount_ = 0;
};

}  // namespace audioinfo
