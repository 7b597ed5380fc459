// Saves in place: new bytes at given offsets of an open file and, if asked,
// a new length, carried out so that a failure leaves the old file. Writes
// that need new room come first, so a full disk is met before any old byte
// is overwritten; on any failure the old bytes and length are put back.
//
// The save is crash-atomic: before the first byte changes, the old bytes of
// every range it overwrites or cuts off go into an undo journal beside the
// file (platform/undo_journal.h), synced; the journal goes once the file is
// synced. A save killed at any instant, or cut by a power loss, is rolled
// back by the next open of the file (File::Open). Without syncs
// (platform/save_sync.h) a killed process is still rolled back, a power loss
// not. The file's owner, group, mode and links stay, as nothing but its
// bytes changes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "platform/write_outcome.h"

namespace audioinfo {

struct FilePatch {
  std::int64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

struct PatchPlan {
  std::vector<FilePatch> patches;  // in any order; they must not overlap
  std::int64_t newLength = -1;     // the file's length afterwards; -1 keeps it (or grows it to fit)
};

// The file must have been opened by its name (the journal goes beside it) for
// reading and writing. A save that finds another one of the file under way
// fails at once (EWOULDBLOCK); so does one of a file whose reads met an I/O
// error (ByteSource::ioError), as the plan was made from what they gave.
WriteOutcome ApplyFilePatches(File& file, const PatchPlan& plan);

}  // namespace audioinfo
