// Applies the tag model's attribute edits to a Header Object: the records
// of each edited name give way to its new values where the first of them
// stood, in the object that held it; names the file lacks go into the
// Extended Content Description; a value that object can't hold (more than
// 64 KiB) goes into the Metadata Library (made, with a Header Extension,
// when the file has none). Every other record and object keeps its bytes;
// Padding Objects stay as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/wma/asf_header.h"
#include "formats/wma/asf_header_writer.h"

namespace audioinfo {

std::vector<std::uint8_t> ApplyAsfAttributeEdits(const AsfHeader& header, const std::vector<AsfAttributeEdit>& edits);

}  // namespace audioinfo
