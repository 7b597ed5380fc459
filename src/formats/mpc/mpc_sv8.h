// Musepack stream version 8: "MPCK" and a sequence of packets, each a
// two-letter key and a size; the stream header ("SH"), replay gain ("RG")
// and encoder information ("EI") come before the first audio packet.
#pragma once

#include <cstdint>
#include <optional>

#include "audioinfo/diagnostics.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

struct Sv8Packet {
  char key[2] = {};
  std::int64_t offset = 0;      // of the key
  std::int64_t headerSize = 0;  // key and size field
  std::int64_t size = 0;        // the whole packet, key and size field included
};

struct Sv8StreamInfo {
  bool hasStreamHeader = false;
  bool headerCrcValid = false;
  std::uint32_t streamVersion = 0;
  std::uint64_t samples = 0;           // per channel, beginning silence included
  std::uint64_t beginningSilence = 0;
  std::int32_t frequency = 0;          // Hz; 0 for an index that names no frequency
  std::uint32_t channels = 0;
  std::uint32_t maxBands = 0;
  bool midSide = false;
  std::uint32_t framesPerBlock = 0;
  bool hasEncoderInfo = false;
  std::uint32_t profile = 0;  // in eighths: 80 is 10.0, the profile "standard"
  bool pns = false;
  std::uint32_t encoderVersion = 0;  // major << 16 | minor << 8 | build
  bool hasReplayGain = false;
  std::int16_t titleGain = 0, albumGain = 0;
  std::uint16_t titlePeak = 0, albumPeak = 0;
};

// The packet whose key begins at the cursor's position; none when the bytes
// there are not a packet header or its size is less than the header's.
std::optional<Sv8Packet> ParseSv8PacketHeader(ByteCursor& cursor, std::int64_t baseOffset);

// The payload of a stream header, replay-gain or encoder-info packet into the info.
void ParseSv8StreamHeader(ByteSpan payload, Sv8StreamInfo& info);
void ParseSv8ReplayGain(ByteSpan payload, Sv8StreamInfo& info);
void ParseSv8EncoderInfo(ByteSpan payload, Sv8StreamInfo& info);

// Reads the packets from just after "MPCK" at `start` up to the first audio
// packet, none running past `end`. False when there is no stream header.
bool ReadSv8Stream(const ByteSource& source, std::int64_t start, std::int64_t end, Sv8StreamInfo& info,
                   Diagnostics& diagnostics);

}  // namespace audioinfo
