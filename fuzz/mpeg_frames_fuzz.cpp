// Fuzzes the fast scan, the full walk, the VBR header lookup, the probe and
// the whole read of an MPEG file, tags included, from memory.
#include <cstdlib>

#include "audioinfo/audio_state.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace audioinfo;
  MemoryByteSource source(ByteSpan(data, size));
  MpegAnalyzer a;
  ScanFirstFrames(source, a);
  if (a.firstFrameOffset >= 0) {
    if (a.firstFrameOffset >= static_cast<std::int64_t>(size) || a.layer < 2 || a.layer > 3) std::abort();
    if (a.frameCount < 0 || a.avgBitrate <= 0) std::abort();
    std::int64_t frames = WalkAllFrames(source, a);
    if (frames > static_cast<std::int64_t>(size)) std::abort();
  }
  ProbeMpegFile(source);
  for (int choice = 0; choice < 3; ++choice) {
    AudioState state;
    state.mp3TagInfoVersion = static_cast<std::int16_t>(choice == 1 ? 2 : 1);
    state.mp3TagVersionAuto = choice == 2;
    state.mp3FastAnalysis = static_cast<std::int16_t>(size % 2);
    state.diagnostics.Enable(true);
    ReadMpegFile(state, source);
    if (state.Duration < 0 || state.Samples < 0) std::abort();
  }
  return 0;
}
