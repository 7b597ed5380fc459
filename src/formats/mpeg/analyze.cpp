#include <string>

#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/mpeg/stream_window.h"

namespace audioinfo {
namespace {

// A declared frame count is believed when the audio could hold that many
// frames of the stream's kind at its lowest bit rate.
bool PlausibleFrameCount(const MpegAnalyzer& a, std::int64_t frames) {
  const int lowestRate = a.version == 1 ? 32 : 8;
  const int shortest = MpegFrameLength(lowestRate, a.sampleRate, a.version, a.layer);
  return frames > 0 && shortest > 0 && frames <= (a.audioEnd - a.firstFrameOffset) / shortest + 1;
}

}  // namespace

Mp3TagChoice TagChoiceOf(const AudioState& state) {
  if (state.mp3TagVersionAuto) return Mp3TagChoice::Auto;
  return state.mp3TagInfoVersion == 2 ? Mp3TagChoice::Id3v2 : Mp3TagChoice::Id3v1;
}

int AnalyzeMpegFile(const ByteSource& source, Mp3TagChoice tags, bool fast, MpegAnalyzer& a,
                    Diagnostics& diagnostics) {
  a.firstFrameOffset = -1;
  const MpegLayout layout = LocateMpegParts(source, diagnostics);
  // One window serves the scan and the walk.
  StreamWindow window(source, layout.audioEnd);
  ScanFirstFrames(window, layout, a);
  a.audioStart = layout.audioStart;
  a.scannedFrames = a.frameCount;
  if (a.firstFrameOffset < 0) return 4;
  // The scan's count is an estimate from the first frames' rates. The walk
  // counts the frames themselves; without it, a count that the encoder put
  // into the first frame is better than the estimate for variable rates.
  std::int64_t counted = fast ? -1 : WalkAllFrames(window, a, diagnostics);
  if (counted > 0) {
    a.frameCount = counted;
  } else if (a.vbr.frameOffset >= 0) {
    if (PlausibleFrameCount(a, a.vbr.frames)) {
      a.frameCount = a.vbr.frames;
    } else {
      diagnostics.Note("mpeg-vbr-count-ignored", a.vbr.frameOffset, [&] {
        return "the VBR header's frame count " + std::to_string(a.vbr.frames) + " does not fit the audio";
      });
    }
  }
  ReadMpegTags(source, layout, tags, a, diagnostics);
  return 0;
}

}  // namespace audioinfo
