// The header of a Monkey's Audio file: the descriptor and header of version
// 3.98 and later, or the single header of earlier versions. They give the
// rate, the channels, the sample size and the frames the length comes from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audioinfo/diagnostics.h"
#include "formats/tags/end_tags.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

// The first version with the descriptor before the header.
inline constexpr std::uint16_t kApeDescriptorVersion = 3980;
inline constexpr std::size_t kApeDescriptorSize = 52;
inline constexpr std::size_t kApeHeaderSize = 24;
inline constexpr std::size_t kApeOldHeaderSize = 32;

struct ApeHeader {
  std::uint16_t version = 0;           // 3990 for 3.99
  std::uint16_t compressionLevel = 0;  // 1000 fast to 5000 insane
  std::uint16_t formatFlags = 0;
  std::uint32_t blocksPerFrame = 0;
  std::uint32_t finalFrameBlocks = 0;
  std::uint32_t totalFrames = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t headerBytes = 0;  // the descriptor and header, or the old header and its WAV header
  std::int64_t frameDataBytes = -1;  // the compressed frames' bytes, when the descriptor says

  // Sample frames per channel.
  std::int64_t TotalBlocks() const {
    return totalFrames == 0 ? 0
                            : std::int64_t{totalFrames - 1} * blocksPerFrame + std::int64_t{finalFrameBlocks};
  }
};

// The header from the bytes at the start of the stream ("MAC "): the
// descriptor form or the old one by the version. None when the bytes are not
// one or name no rate, no channels or an impossible frame layout.
std::optional<ApeHeader> ParseApeHeader(ByteSpan bytes);

struct ApeStreamInfo {
  ApeHeader header;
  std::int64_t audioStart = 0;
  EndTags tags;
};

// The stream's header and the tags at the end of the file, after an ID3v2
// tag when one comes first. False (with a finding) when it is not a stream
// the component takes.
bool ReadApeStream(const ByteSource& source, ApeStreamInfo& info, Diagnostics& diagnostics);

// "Monkey's Audio 3.99 (extra high); 44100 Hz; 16 bit; 2 channels"
std::string ApeFormatString(const ApeHeader& header);

}  // namespace audioinfo
