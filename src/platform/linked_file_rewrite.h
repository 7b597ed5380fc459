// A save by copy of a file that has other links (hard links) would leave
// them on the old version: such a file keeps its identity instead, and the
// new file's bytes are written into it as a save in place, under the undo
// journal. The same on every platform; each one's ReplacementFile::Commit
// decides when a file has other links.
#pragma once

#include "platform/file.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// Makes target's bytes those of fresh: the bytes from the first one that
// differs, journaled. Both versions are held in memory, so a file larger
// than 256 MiB is refused.
WriteOutcome RewriteLinkedFileInPlace(const File& fresh, File& target);

}  // namespace audioinfo
