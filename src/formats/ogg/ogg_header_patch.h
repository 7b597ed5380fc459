// A save in place: the pages after the identification page, which carry the
// comment and setup headers, laid out anew over the same bytes. The comment
// packet is padded after its framing bit (decoders ignore what follows it)
// so that the pages keep their count and their length, and the audio pages
// after them stay untouched.
#pragma once

#include <optional>

#include "formats/ogg/ogg_headers.h"
#include "formats/tags/vorbis_comments.h"
#include "platform/file_patch.h"

namespace audioinfo {

// The new header pages as one patch, or none when the new comment header
// does not fit the old pages or their layout is not the plain one (the
// identification header alone on the first page, the setup header ending
// the last header page, no bytes between them).
std::optional<FilePatch> PlanOggHeaderPatch(const CommentRewriteState& st, const VorbisComments& comments);

}  // namespace audioinfo
