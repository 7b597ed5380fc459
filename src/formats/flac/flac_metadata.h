// The metadata of a native FLAC file: the "fLaC" marker (after any ID3v2
// tags a ripper put in front of it), the metadata blocks up to the first
// audio frame, STREAMINFO's fields and the Vorbis comment block's entries.
// Every block's place and length is kept, so a save can keep each block it
// does not change byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/tags/flac_picture.h"
#include "formats/tags/vorbis_comments.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

enum FlacBlockType : std::uint8_t {
  kFlacStreamInfo = 0,
  kFlacPadding = 1,
  kFlacApplication = 2,
  kFlacSeekTable = 3,
  kFlacVorbisComment = 4,
  kFlacCueSheet = 5,
  kFlacPicture = 6,
};

inline constexpr std::size_t kFlacBlockHeaderSize = 4;
inline constexpr std::size_t kFlacStreamInfoSize = 34;
// A block's length field has 24 bits.
inline constexpr std::uint32_t kFlacMaxBlockLength = 0xFFFFFF;
// More blocks than this are no file an encoder or tagger made.
inline constexpr std::size_t kFlacMaxBlocks = 4096;

struct FlacStreamInfo {
  std::uint32_t minBlockSize = 0;
  std::uint32_t maxBlockSize = 0;
  std::uint32_t sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  std::uint64_t totalSamples = 0;  // per channel; 0 when the encoder did not know
};

// The 34 bytes of a STREAMINFO block; none when they are short or name a
// rate of 0 or a block size below 16.
std::optional<FlacStreamInfo> ParseFlacStreamInfo(ByteSpan body);

struct FlacBlockHeader {
  std::uint8_t type = 0;
  bool last = false;
  std::uint32_t length = 0;  // the body's bytes
};
FlacBlockHeader ParseFlacBlockHeader(const std::uint8_t* p);
void StoreFlacBlockHeader(std::uint8_t* p, const FlacBlockHeader& header);

struct FlacBlock {
  std::uint8_t type = 0;
  std::int64_t offset = 0;   // of its 4-byte header
  std::uint32_t length = 0;  // of its body
  std::int64_t end() const { return offset + static_cast<std::int64_t>(kFlacBlockHeaderSize) + length; }
  std::int64_t size() const { return static_cast<std::int64_t>(kFlacBlockHeaderSize) + length; }
};

struct FlacMetadata;

// A PICTURE block whose fields parse; the image stays in the file.
struct FlacPictureBlock {
  int block = 0;  // index in FlacMetadata::blocks
  FlacPictureFields fields;
  // Where the image starts in the file.
  std::int64_t imageOffset(const FlacMetadata& metadata) const;
};

struct FlacMetadata {
  std::int64_t markerOffset = 0;  // of "fLaC": the bytes before it are ID3v2 tags
  std::vector<FlacBlock> blocks;
  std::int64_t audioStart = 0;  // one past the last block
  FlacStreamInfo info;
  int commentBlock = -1;  // index of the first Vorbis comment block
  VorbisComments comments;
  std::vector<FlacPictureBlock> pictures;  // in block order
};

// Reads the metadata of the source. Empty on success, else why the source
// is no FLAC stream (also noted).
std::string ReadFlacMetadata(const ByteSource& source, FlacMetadata& metadata, Diagnostics& diagnostics);

// The comment list of a Vorbis comment block's body (no framing bit, unlike
// Vorbis's comment header); none when its lengths run past it.
std::optional<VorbisComments> ParseFlacCommentBody(ByteSpan body, Diagnostics& diagnostics, std::int64_t offset);

}  // namespace audioinfo
