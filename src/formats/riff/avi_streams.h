// The audio streams of AVI files: finds the first audio stream ("strh" of
// type "auds" and its "strf") in the header list of a RIFF "AVI " file, with
// its length in blocks and its stored wave-format bytes, and counts the
// stream's data chunks where its blocks vary in size.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "audioinfo/tags.h"
#include "platform/byte_source.h"

namespace audioinfo {

struct AviAudioStream {
  // The stream's place among all streams of the file: its data chunks are
  // named by it ("01wb" for the second stream).
  std::uint32_t streamNumber = 0;
  // dwLength of the stream header: the stream's length in blocks; 0 when the
  // header is too short to hold it.
  std::uint32_t length = 0;
  // dwScale / dwRate is the time of one block in seconds; dwSampleSize is
  // the size of a block, 0 when blocks vary (each data chunk one block, as
  // for VBR MP3). All 0 when the header is too short to hold them.
  std::uint32_t scale = 0;
  std::uint32_t rate = 0;
  std::uint32_t sampleSize = 0;
  bool haveSampleSize = false;
  // The "strf" bytes, at most the 180 of a wave-format record; none when
  // the stream has no format chunk.
  std::optional<std::vector<std::uint8_t>> format;
};

struct AviStreams {
  // The file begins with a RIFF "AVI " chunk holding a LIST "hdrl".
  bool isAvi = false;
  // The RIFF's size was left 0 or all ones: the file was written to a pipe,
  // and its stream headers' lengths were never made true.
  bool sizesOpen = false;
  std::optional<AviAudioStream> firstAudio;
};

// Looks into a source as AVI; none when its size can't be had.
std::optional<AviStreams> ReadAviStreams(const ByteSource& source, Diagnostics& diagnostics);

// The data chunks of one stream and the bytes they hold.
struct AviStreamChunks {
  std::uint64_t chunks = 0;
  std::uint64_t bytes = 0;
};

// Counts a stream's data chunks: from the legacy index ("idx1") of the
// first RIFF when it has one, else from its "movi" list; the chunks of later
// "AVIX" parts from their "movi" lists. None when the file has neither. A
// RIFF or "movi" size left open (all ones) runs to the end of the file.
std::optional<AviStreamChunks> CountAviStreamChunks(const ByteSource& source, std::uint32_t streamNumber,
                                                    Diagnostics& diagnostics);

// The items of the LIST "INFO" chunks of the first RIFF "AVI " (where
// writers put the file's title, artist, software...) as the tag model's
// entries, in file order; none when the file has none.
TagList ReadAviInfoEntries(const ByteSource& source, Diagnostics& diagnostics);

}  // namespace audioinfo
