// The properties of a Musepack stream as its header, the file length and the
// tags at the end of the file give them (APEv2 before ID3v1 when both are
// there), and the test of whether the component takes the stream at all. A
// stream may follow an ID3v2 tag.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "audioinfo/diagnostics.h"
#include "audioinfo/types.h"
#include "formats/mpc/mpc_header.h"
#include "formats/mpc/mpc_sv8.h"
#include "formats/tags/apev2.h"
#include "platform/byte_source.h"
#include "platform/file.h"

namespace audioinfo {

// The ID3v1 text of a Musepack file: fixed-width 8-bit fields, each followed
// by a zero byte.
struct MpcTagFields {
  std::array<char, 31> title{};
  std::array<char, 31> artist{};
  std::array<char, 31> album{};
  std::array<char, 31> comment{};
  std::array<char, 5> year{};
  std::uint8_t track = 0;
  std::uint8_t genre = 255;  // 255: no genre (and no tag)
};

struct MpcStreamInfo {
  MpcHeaderInfo header;
  Sv8StreamInfo sv8;  // for stream version 8
  std::uint32_t streamVersion = 0;
  std::uint32_t frameCount = 0;
  std::uint32_t profileIndex = 0;
  std::int32_t frequency = 0;
  std::int32_t channels = 2;
  std::int64_t samples = 0;  // of all channels
  // Where the stream's bytes lie: after an ID3v2 tag, before the tags at the end.
  std::int64_t streamStart = 0;
  std::int64_t streamEnd = 0;
  std::int64_t size = 0;     // streamEnd - streamStart
  std::int16_t bitrate = 0;  // kbit/s
  bool vbr = false;
  std::int32_t duration = 0;  // ms
  bool hasTag = false;        // an ID3v1 tag at the end
  MpcTagFields tag;
  std::optional<ApeTag> apeTag;
  bool apeTagDamaged = false;
};

// Where a trailing ID3v1 tag begins in a file of the given length, if one is
// there. A tag is never looked for inside the stream's 12 header bytes.
std::optional<std::int64_t> FindMpcTag(const ByteSource& source, std::int64_t fileLength, std::int64_t streamStart = 0);

// Fills the tag fields from a 128-byte ID3v1 block. With comment byte 28
// zero, comment byte 29 is the track number and both are cleared.
void ParseMpcTag(const unsigned char* block, MpcTagFields& tag);

// The derived properties (size, samples, bit rate, duration) from the header
// and where the stream lies.
void ComputeMpcStreamInfo(MpcStreamInfo& info);

// The length of the ID3v2 tags at the start, 0 when there are none.
std::int64_t SkipMpcId3v2(const ByteSource& source, Diagnostics& diagnostics);

// Reads header and tags; false when the length can't be learnt.
bool ReadMpcStreamInfo(const ByteSource& source, MpcStreamInfo& info, Diagnostics& diagnostics);
// The same for a named file: 0, or -1 when it can't be opened.
int ReadMpcStreamInfo(const Path& path, MpcStreamInfo& info);

// Whether the component takes a stream with this header: version 7 in the
// "MP+" layout, or versions 4 to 6 with block size 1 and no header bit
// rate; never intensity stereo; or version 8 with a stream header that
// names a frequency.
bool AcceptMpcStream(const MpcStreamInfo& info);
bool AcceptMpcStream(const MpcHeaderInfo& header);

// Reads the stream and tells whether it is taken: 0 when it is, -1 when not.
int OpenMpcStream(const ByteSource& source, MpcStreamInfo& info, Diagnostics& diagnostics);
int OpenMpcStream(const Path& path, MpcStreamInfo& info);

// The profile's text in FormatString, with its trailing blank.
std::string_view MpcProfileName(std::uint32_t profileIndex);

}  // namespace audioinfo
