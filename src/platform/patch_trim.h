// A save in place writes, and journals, only the bytes it changes: a title
// changed in a tag that holds a 10 MB picture rewrites the tag's image in
// the plan, but only a few KiB of it differ from what the file holds.
#pragma once

#include "platform/byte_source.h"
#include "platform/file_patch.h"

namespace audioinfo {

// Differences closer than this are written as one range: a range costs a
// write and a journal entry of its own.
inline constexpr std::int64_t kPatchMergeGap = 4096;

// The plan with each patch cut to the runs of bytes that differ from the
// file's (read in pieces; what lies beyond the old length stays whole).
// False when a read of the file failed (errno tells why).
bool TrimPatchesToChanges(const ByteSource& file, std::int64_t oldLength, PatchPlan& plan);

}  // namespace audioinfo
