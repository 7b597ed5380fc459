// The audio track of an MP4 file: its codec (AAC from the esds, ALAC from
// its magic cookie), rate, channels, length and the bytes of its samples.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/mp4/mp4_file.h"

namespace audioinfo {

struct Mp4AudioTrack {
  int trak = -1;  // node in the moov
  std::uint32_t trackId = 0;
  BoxType codec = 0;        // the sample entry's type: mp4a, alac, ...
  std::string codecName;   // "AAC LC", "HE-AAC", "ALAC", ...
  std::uint32_t rate = 0;  // Hz, as decoders play it
  std::uint32_t channels = 0;
  std::uint32_t bits = 0;         // 0 when the codec has no sample size
  std::uint32_t timescale = 0;    // the track's (mdhd)
  std::uint64_t duration = 0;     // in timescale units, fragments included
  // The part the edit list presents (without the encoder's priming), in
  // timescale units; the duration when there is no edit list.
  std::uint64_t presented = 0;
  std::uint64_t sampleBytes = 0;  // the coded audio, fragments included
  std::uint32_t averageBitrate = 0;  // bit/s as the esds or cookie says; 0 when it does not
};

// The first sound track of the file; null with error set when there is
// none or its boxes are damaged. Fragments (moof) are read from source for
// the length and sample bytes of fragmented files.
// Without totals, duration and sampleBytes are left out (a save needs
// neither, and a fragmented file's are read from every fragment).
enum class Mp4Totals { Read, Skip };
std::optional<Mp4AudioTrack> ReadMp4AudioTrack(const Mp4File& file, const ByteSource& source, std::string& error,
                                               Mp4Totals totals = Mp4Totals::Read);

// The movie's timescale and duration (mvhd), or nothing.
struct Mp4MovieTime {
  std::uint32_t timescale = 0;
  std::uint64_t duration = 0;
};
std::optional<Mp4MovieTime> ReadMovieTime(const Mp4Tree& moov);

// The handler type of a trak (soun, text, vide, ...), 0 when it has none.
BoxType TrackHandler(const Mp4Tree& moov, int trak);
// The track ID from the tkhd, 0 when there is none.
std::uint32_t TrackId(const Mp4Tree& moov, int trak);
// The timescale and duration of a trak's mdhd.
std::optional<Mp4MovieTime> ReadMediaTime(const Mp4Tree& moov, int trak);

}  // namespace audioinfo
