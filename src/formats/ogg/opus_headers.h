// The two header packets of an Ogg Opus stream (RFC 7845): the
// identification header "OpusHead" and the comment header "OpusTags".
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/tags/vorbis_comments.h"
#include "platform/bytes.h"

namespace audioinfo {

inline constexpr std::uint32_t kOpusPlaybackRate = 48000;

struct OpusHead {
  int version = 0;
  int channels = 0;
  std::uint16_t preSkip = 0;
  std::uint32_t inputRate = 0;  // of the source before encoding; 0 when unknown
  std::int16_t outputGain = 0;  // Q7.8 dB
  int mappingFamily = 0;
};

// None when the packet is not an identification header this component
// takes: a major version other than 0, no channels, or a channel mapping
// table that is cut short.
std::optional<OpusHead> ParseOpusHead(ByteSpan packet);

struct OpusTags {
  VorbisComments comments;
  // What follows the comments: kept when its first byte's lowest bit is
  // set (data an editor must keep), padding otherwise.
  std::vector<std::uint8_t> keptTrailer;
};

std::optional<OpusTags> ParseOpusTags(ByteSpan packet, Diagnostics& diagnostics, std::int64_t offset);

// The comment header with the comments, the kept trailer and padding zero
// bytes after them; none when a length does not fit in 32 bits.
std::optional<std::vector<std::uint8_t>> BuildOpusTags(const OpusTags& tags, std::size_t padding = 0);
std::size_t OpusTagsSize(const OpusTags& tags);

}  // namespace audioinfo
