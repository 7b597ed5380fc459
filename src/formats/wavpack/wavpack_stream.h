// The properties of a WavPack stream from its block headers: the first
// block's header and metadata sub-blocks give the rate, the channels and the
// sample size, its total the length; the tags at the end (APEv2, ID3v1)
// bound the audio.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audioinfo/diagnostics.h"
#include "formats/tags/end_tags.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

inline constexpr std::size_t kWavPackHeaderSize = 32;
// A block is at most 1 MiB by the format's rule; larger sizes are damage.
inline constexpr std::uint32_t kWavPackMaxBlock = 1u << 20;

struct WavPackBlockHeader {
  std::uint32_t blockSize = 0;  // the bytes after the first 8
  std::uint16_t version = 0;
  std::int64_t totalSamples = -1;  // per channel; -1 when the encoder did not know it
  std::int64_t blockIndex = 0;
  std::uint32_t blockSamples = 0;
  std::uint32_t flags = 0;

  bool Mono() const { return (flags & 0x4u) != 0; }
  bool Hybrid() const { return (flags & 0x8u) != 0; }
  bool FloatData() const { return (flags & 0x80u) != 0; }
  bool InitialBlock() const { return (flags & 0x800u) != 0; }
  bool FinalBlock() const { return (flags & 0x1000u) != 0; }
  bool Dsd() const { return (flags & 0x80000000u) != 0; }
  int BytesPerSample() const { return static_cast<int>(flags & 3u) + 1; }
  int Shift() const { return static_cast<int>((flags >> 13) & 0x1Fu); }
  int RateIndex() const { return static_cast<int>((flags >> 23) & 0xFu); }
};

// The header in 32 bytes: "wvpk", a size within the format's bounds, a
// stream version of 0x402 to 0x410. None otherwise.
std::optional<WavPackBlockHeader> ParseWavPackBlockHeader(ByteSpan bytes);

struct WavPackStreamInfo {
  WavPackBlockHeader first;
  std::int64_t audioStart = 0;
  std::int32_t frequency = 0;
  std::int32_t channels = 0;
  std::int32_t bitsPerSample = 0;
  std::int64_t samples = 0;  // per channel
  bool lossy = false;        // hybrid mode without its correction file
  EndTags tags;
};

// Reads the stream's properties and tags; false (with a finding) when the
// bytes are not a WavPack stream the component takes.
bool ReadWavPackStream(const ByteSource& source, WavPackStreamInfo& info, Diagnostics& diagnostics);

// "WavPack 4.16 lossless; 44100 Hz; 16 bit; 2 channels"
std::string WavPackFormatString(const WavPackStreamInfo& info);

}  // namespace audioinfo
