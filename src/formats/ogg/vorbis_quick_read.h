// The properties and comments of a plain Ogg Vorbis file without libvorbis's
// decode of the setup header (its codebooks are most of the cost of a read).
// The identification and comment headers go through libvorbis as always;
// of the setup header only the modes are needed, for the block size of each
// packet, and they are read from its end. The sample count is worked out as
// vorbisfile works it out: the last page's granule position less the
// offset of the first audio page. Files that are not plain (chained,
// multiplexed, damaged where it matters) are left to vorbisfile.
#pragma once

#include <optional>

#include "audioinfo/audio_state.h"
#include "platform/buffered_reader.h"
#include "platform/byte_source.h"

namespace audioinfo {

// The values of the stream's first link, as ReadOggVorbisFile sets them.
struct VorbisQuickProperties {
  long rate = 0;
  int channels = 0;
  long bitrateNominal = 0;
  std::int64_t totalSamples = 0;
};

// True when the file is a plain single-link stream and the state's
// properties and comments are filled; false (the state untouched) when
// vorbisfile must read it.
// The granule position of the file's last page when that page is of the
// stream with the serial number; none otherwise (another link or stream
// ends the file, no sound page in its last 64 KiB, or a page that could
// cover its start).
std::optional<std::int64_t> LastGranule(const BufferedReader& source, int serial);

bool ReadVorbisQuickly(const ByteSource& source, AudioState& state, VorbisQuickProperties& properties);

}  // namespace audioinfo
