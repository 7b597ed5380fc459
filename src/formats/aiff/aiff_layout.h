// The chunks of an AIFF or AIFF-C file ("FORM" of type "AIFF" or "AIFC"),
// big-endian, each padded to an even length: where each lies, and what the
// "COMM" (channels, sample frames, sample size, the 80-bit rate, AIFF-C's
// compression) and "SSND" chunks say.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

// More chunks than this in one file is damage, not audio.
inline constexpr std::size_t kMaxAiffChunks = 4096;

struct AiffChunk {
  std::array<char, 4> id{};
  std::int64_t offset = 0;  // of the 8-byte header
  std::uint32_t size = 0;   // of the data, as declared
  bool padByte = false;     // an odd size's pad byte is in the file

  std::string_view Id() const { return std::string_view(id.data(), id.size()); }
  std::int64_t DataOffset() const { return offset + 8; }
  // One past the chunk: its data and, for an odd size, its pad byte when present.
  std::int64_t End() const { return DataOffset() + size + (padByte ? 1 : 0); }
};

struct AiffCommon {
  std::int32_t channels = 0;
  std::uint32_t sampleFrames = 0;
  std::int32_t sampleSize = 0;
  double sampleRate = 0;
  std::string compressionType = "NONE";  // AIFF-C's four characters; "NONE" for AIFF
  std::string compressionName;           // AIFF-C's text, as stored
};

struct AiffLayout {
  bool aifc = false;
  std::int64_t fileLength = 0;
  std::int64_t formEnd = 0;  // one past the FORM's declared bytes, within the file
  std::vector<AiffChunk> chunks;
  bool cut = false;  // a chunk or the FORM claims bytes past the end of the file
  AiffCommon common;
  std::int64_t soundStart = 0;  // the first audio byte of "SSND"
  std::int64_t soundBytes = 0;  // the audio bytes present

  const AiffChunk* Find(std::string_view id) const;
};

// The value of an 80-bit IEEE extended float, as COMM stores the rate; 0
// for a value that is no finite rate.
double ExtendedToDouble(ByteSpan tenBytes);

// True when the bytes begin as an AIFF or AIFF-C file.
bool LooksLikeAiff(ByteSpan first12);

// The layout; none (with a finding) when the file is no AIFF with a usable
// COMM chunk and an SSND chunk.
std::optional<AiffLayout> ReadAiffLayout(const ByteSource& source, Diagnostics& diagnostics);

}  // namespace audioinfo
