// The Header Extension Object of an ASF header written again with some of
// its children replaced: its fixed part as it was, each child as the
// caller writes it or as it was, what the caller adds after them, then the
// bytes its data size covered after the children and those after the data,
// with both sizes set to what was written.
#pragma once

#include <functional>

#include "formats/wma/asf_header.h"
#include "platform/bytes.h"

namespace audioinfo {

// `child` writes a child of its own and returns true, or returns false to
// have it copied; `after` (may be empty) writes what follows the children.
// The header must have an extension.
void WriteAsfHeaderExtension(ByteWriter& w, const AsfHeader& header,
                             const std::function<bool(ByteWriter&, const AsfObject&)>& child,
                             const std::function<void(ByteWriter&)>& after = {});

}  // namespace audioinfo
