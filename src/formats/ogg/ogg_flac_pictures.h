// PICTURE metadata blocks of an Ogg FLAC stream: each is a header packet
// after the mapping header. A read reports them (before the pictures of the
// comments, as FLAC files do); a save whose pictures changed writes them as
// PICTURE packets where the first stood (else after the comment packet),
// keeping the packet of a picture whose fields did not change.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_stream_headers.h"
#include "formats/tags/flac_picture.h"

namespace audioinfo {

struct OggFlacPicturePacket {
  std::size_t packet = 0;  // index in the headers' packets
  FlacPictureFields fields;
};

// The PICTURE packets whose fields parse, in packet order; one that does
// not parse is noted (when diagnostics are given) and is no picture.
std::vector<OggFlacPicturePacket> OggFlacPicturePackets(const OggStreamHeaders& headers, Diagnostics* diagnostics);

// Readers: the pictures of the PICTURE packets into the state. An image in
// one page's body stays in the file (its offset is recorded); one that runs
// across pages is held, as the read has its packet in hand.
void ReadOggFlacPictures(const OggStreamHeaders& headers, AudioState& state);

struct OggFlacPicturePlan {
  // None: the pictures stay as the file has them. Else the packets (FLAC
  // blocks, their last-block flags still to be set) that take the place of
  // the file's PICTURE packets that parse.
  std::optional<std::vector<std::vector<std::uint8_t>>> packets;
  std::string refusal;  // why the host's pictures can't be written
};
OggFlacPicturePlan PlanOggFlacPictures(const OggStreamHeaders& headers, const AudioState& state);

}  // namespace audioinfo
