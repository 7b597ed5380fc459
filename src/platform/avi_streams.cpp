/*
 * Walks the chunk tree of a RIFF "AVI " file to the first "strl" list whose header says audio, and
 * takes that stream's length and format bytes. ReadAviStreams goes from the top chunk to the first
 * "hdrl" list and hands its "strl" lists in turn to ReadAudioStream, which answers none for
 * another type so that the search goes on. Both move the position of one shared RiffReader, so a
 * walk calls Ascend on a chunk before it descends to the next.
 */
#include "platform/avi_streams.h"

#include <algorithm>

#include "platform/file.h"
#include "platform/riff_io.h"

namespace audioinfo {
namespace {

constexpr FourCC kAvi = MakeFourCC("AVI ");
constexpr FourCC kHdrl = MakeFourCC("hdrl");
constexpr FourCC kStrl = MakeFourCC("strl");
constexpr FourCC kStrh = MakeFourCC("strh");
constexpr FourCC kStrf = MakeFourCC("strf");
constexpr FourCC kAuds = MakeFourCC("auds");
constexpr std::size_t kFormatRecordBytes = 180;
// dwLength lies at bytes 32 to 35 of the stream header.
constexpr std::uint32_t kStreamLengthOffset = 32;

// Lowest byte first whatever the host's byte order, and p needs no alignment; the caller makes
// sure of 4 readable bytes.
std::uint32_t LoadU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// Reads up to count bytes of the chunk's data that the file holds.
std::vector<std::uint8_t> ReadChunkBytes(RiffReader& riff, const RiffChunk& chunk, std::size_t count) {
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(count, riff.AvailableBytes(chunk)));
  riff.Seek(chunk.dataOffset);
  // The size becomes what was really read, so callers can tell a short chunk or read by it.
  bytes.resize(riff.Read(bytes.data(), bytes.size()));
  return bytes;
}

// The stream of one LIST "strl": its header and format, when it is audio.
std::optional<AviAudioStream> ReadAudioStream(RiffReader& riff, const RiffChunk& strl) {
  std::optional<AviAudioStream> stream;
  bool audio = false;
  RiffChunk chunk;
  riff.Seek(strl.ContentOffset());
  while (riff.Descend(chunk, strl) && chunk.FitsIn(strl)) {
    if (chunk.id == kStrh && !stream) {
      std::vector<std::uint8_t> header = ReadChunkBytes(riff, chunk, kStreamLengthOffset + 4);
      if (header.size() < 4) return std::nullopt;
      audio = LoadU32(header.data()) == kAuds;
      if (!audio) return std::nullopt;
      stream.emplace();
      // A header of 4 to 35 bytes still names its type, so the stream counts and its length stays
      // 0.
      if (header.size() >= kStreamLengthOffset + 4) stream->length = LoadU32(header.data() + kStreamLengthOffset);
    } else if (chunk.id == kStrf && stream && !stream->format) {
      // Taken only after an audio "strh"; a "strf" ahead of it is passed over, and a second one
      // doesn't replace the first.
      stream->format = ReadChunkBytes(riff, chunk, kFormatRecordBytes);
    }
    riff.Ascend(chunk);
  }
  return stream;
}

}  // namespace

std::optional<AviStreams> ReadAviStreams(const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  if (!file) return std::nullopt;
  AviStreams result;
  RiffReader riff(*file);
  RiffChunk top;
  riff.Seek(0);
  // An AVI file begins with its RIFF "AVI " chunk.
  RiffChunk whole;
  whole.size = 0xFFFFFFFFu;
  whole.dataOffset = 0;
  if (!riff.Descend(top, whole) || top.id != kFourCCRiff || top.formType != kAvi) return result;
  RiffChunk chunk;
  while (riff.Descend(chunk, top) && chunk.FitsIn(top)) {
    if (chunk.id == kFourCCList && chunk.formType == kHdrl) {
      result.isAvi = true;
      RiffChunk sub;
      while (riff.Descend(sub, chunk) && sub.FitsIn(chunk)) {
        if (sub.id == kFourCCList && sub.formType == kStrl) {
          std::optional<AviAudioStream> audio = ReadAudioStream(riff, sub);
          if (audio) {
            result.firstAudio = std::move(audio);
            return result;
          }
        }
        riff.Ascend(sub);
      }
      // Only the first "hdrl" is searched: without audio in it, isAvi is true and firstAudio none.
      return result;
    }
    riff.Ascend(chunk);
  }
  return result;
}

}  // namespace audioinfo
