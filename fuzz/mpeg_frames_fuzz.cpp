// Fuzzes the fast scan, the full walk, the Xing/VBRI lookup and the whole
// read of an MPEG file, tags included.
#include <cstdlib>

#include "audioinfo/audio_state.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "mpeg_fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFile file(data, size);
  if (!file.ok()) return 0;
  audioinfo::MpegAnalyzer a;
  audioinfo::ScanFirstFrames(file.path(), a);
  if (a.firstFrameOffset >= 0) {
    if (a.firstFrameOffset >= static_cast<std::int64_t>(size) || a.layer < 2 || a.layer > 3) std::abort();
    std::int64_t frames = audioinfo::WalkAllFrames(file.path(), a);
    if (frames > static_cast<std::int64_t>(size)) std::abort();
    audioinfo::ReadVbrHeaderFrameCount(file.path(), a);
  }
  audioinfo::ProbeMpegFile(file.path());
  for (std::int16_t version : {1, 2}) {
    audioinfo::AudioState state;
    state.mp3TagInfoVersion = version;
    state.mp3FastAnalysis = static_cast<std::int16_t>(size % 2);
    audioinfo::ReadMpegFile(state, file.path());
  }
  return 0;
}
