// The properties of a Musepack stream as the header, the file length and the
// ID3v1 tag at the end of the file give them, and the test of whether the
// component takes the stream at all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "audioinfo/types.h"
#include "formats/mpc/mpc_header.h"
#include "platform/file.h"

namespace audioinfo {

// The tag text of a Musepack file: fixed-width 8-bit fields, each followed by
// a zero byte.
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
  std::uint32_t streamVersion = 0;
  std::uint32_t frameCount = 0;
  std::uint32_t profileIndex = 0;
  std::int32_t frequency = 0;
  // The stream's own bytes: the file length without a trailing tag.
  std::int64_t size = 0;
  std::int16_t bitrate = 0;  // kbit/s
  bool vbr = false;
  std::int32_t duration = 0;  // ms
  bool hasTag = false;
  MpcTagFields tag;
};

// Where a trailing ID3v1 tag begins in a file of the given length, if one is
// there. A tag is never looked for inside the 12 header bytes.
std::optional<std::int64_t> FindMpcTag(const File& file, std::int64_t fileLength);

// Fills the tag fields from a 128-byte ID3v1 block. With comment byte 28
// zero, comment byte 29 is the track number and both are cleared.
void ParseMpcTag(const unsigned char* block, MpcTagFields& tag);

// The derived properties (size, bit rate, duration) from the header and
// whether a tag was found.
void ComputeMpcStreamInfo(MpcStreamInfo& info);

// Reads header and tag from an open file; false when its length can't be learnt.
bool ReadMpcStreamInfo(const File& file, MpcStreamInfo& info);

// 0, or -1 when the file can't be opened.
int ReadMpcStreamInfo(const Path& path, MpcStreamInfo& info);

// Whether the component takes a stream with this header: version 7 in the
// "MP+" layout, or versions 4 to 6 with block size 1 and no header bit
// rate; never intensity stereo.
bool AcceptMpcStream(const MpcHeaderInfo& header);

// 0 when the file is accepted, -1 when not. On acceptance the file is left
// open in `file` with the given access; the caller closes it. On refusal
// nothing is left open.
int OpenMpcStream(const Path& path, MpcStreamInfo& info, std::optional<File>& file,
                  File::Access access = File::Access::Read);
// The same, the file closed again either way.
int OpenMpcStream(const Path& path, MpcStreamInfo& info);

// The profile's text in FormatString, with its trailing blank.
std::string_view MpcProfileName(std::uint32_t profileIndex);

}  // namespace audioinfo
