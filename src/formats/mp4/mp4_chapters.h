// Chapters as cue points: a QuickTime chapter track (the sound track's
// tref/chap names a text track whose samples are the titles) or, without
// one, Nero's chpl list in moov/udta.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/mp4/mp4_audio_track.h"

namespace audioinfo {

struct Mp4Chapter {
  double seconds = 0;
  double lengthSeconds = 0;  // 0 when not known
  std::u16string title;
};

// At most this many chapters are read.
inline constexpr std::size_t kMaxChapters = 10000;

// The text track the sound track's tref/chap names, -1 when none.
int Mp4ChapterTrack(const Mp4Tree& moov, int audioTrak);

std::vector<Mp4Chapter> ReadMp4Chapters(const Mp4File& file, const ByteSource& source, const Mp4AudioTrack& audio,
                                        Diagnostics& diagnostics);

// Puts the chapters into the state's cue list, positions in sample frames of the rate.
void AddChapterCues(const std::vector<Mp4Chapter>& chapters, std::uint32_t rate, AudioState& state);

}  // namespace audioinfo
