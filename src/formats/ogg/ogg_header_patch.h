// A save in place: the pages after the identification page, which carry the
// comment and setup headers, laid out anew over the same bytes. The comment
// packet is padded after its framing bit (decoders ignore what follows it)
// so that the pages keep their count and their length, and the audio pages
// after them stay untouched.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "formats/ogg/ogg_headers.h"
#include "formats/tags/vorbis_comments.h"
#include "platform/file_patch.h"

namespace audioinfo {

// The new header pages as one patch, or none when the new comment header
// does not fit the old pages or their layout is not the plain one (the
// identification header alone on the first page, the setup header ending
// the last header page, no bytes between them).
std::optional<FilePatch> PlanOggHeaderPatch(const CommentRewriteState& st, const VorbisComments& comments);

// The same for any codec: header packets laid anew over the given pages of
// one stream (contiguous, in order, header packets only), the first packet
// grown by padding bytes so that the pages keep their count and length.
// build(padding) makes the first packet with that much padding; least is
// its length without padding. None when no padding makes it fit.
struct OggPacketsOverPages {
  std::uint32_t serial = 0;
  std::vector<OggHeaderPage> pages;
  bool endsStream = false;  // the last page closes the stream
  std::function<std::optional<std::vector<std::uint8_t>>(std::size_t padding)> build;
  std::size_t least = 0;
  std::vector<std::vector<std::uint8_t>> rest;  // the packets after the first, as they are
};
std::optional<FilePatch> PlanOggPacketsOverPages(const OggPacketsOverPages& plan);

}  // namespace audioinfo
