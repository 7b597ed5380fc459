// The cue list written back as an MP4 file's chapters: Nero's chpl list in
// moov/udta (replaced, added where missing, dropped for an empty list) and,
// when the sound track names a QuickTime chapter track, that track's sample
// tables and title samples.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audioinfo/cue_list.h"
#include "formats/mp4/mp4_file.h"
#include "platform/byte_source.h"
#include "platform/file_patch.h"

namespace audioinfo {

// A chpl list holds at most this many chapters (its count is one byte).
inline constexpr std::size_t kMaxNeroChapters = 255;

struct Mp4ChapterWrite {
  std::vector<std::uint8_t> moov;       // the whole new moov, for the old moov's place
  std::vector<FilePatch> titles;        // new title samples, at offsets of the old file (in its mdat)
  std::vector<std::string> notWritten;  // what of the cue list the file does not hold afterwards
};

// moovBytes: the moov as the save has it so far (its ilst already new), at
// the old moov's offset; audioTrackId: the sound track's ID; rate: the
// sound's sample rate, the unit of cue positions. Null with error set when
// the moov can't hold the list (a size past 4 GiB).
std::optional<Mp4ChapterWrite> WriteMp4Chapters(const Mp4File& file, std::vector<std::uint8_t> moovBytes,
                                                std::uint32_t audioTrackId, std::uint32_t rate,
                                                const std::vector<CuePoint>& cues, std::string& error);

}  // namespace audioinfo
