// Reads an Ogg FLAC file: the mapping header (0x7F "FLAC", its version and
// the count of metadata packets, then "fLaC" and STREAMINFO), the metadata
// packets after it, and the comment block's fields.
#pragma once

#include <optional>

#include "audioinfo/audio_state.h"
#include "formats/flac/flac_metadata.h"
#include "formats/ogg/ogg_stream_headers.h"
#include "platform/byte_source.h"

namespace audioinfo {

void ReadOggFlacFile(AudioState& state, const ByteSource& source);
int ProbeOggFlacFile(const ByteSource& source);

// One plus the metadata packet count of the mapping header; none when the
// packet is not one this component takes (a version other than 1.x, a
// count of 0, which means "unknown").
std::optional<std::size_t> OggFlacHeaderCount(const std::vector<std::uint8_t>& first);
// STREAMINFO of the mapping header.
std::optional<FlacStreamInfo> OggFlacStreamInfo(const std::vector<std::uint8_t>& first);
// The index of the header packet that is the Vorbis comment block; -1 when none.
int OggFlacCommentPacket(const OggStreamHeaders& headers);

}  // namespace audioinfo
