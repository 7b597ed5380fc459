#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/file.h"

namespace audioinfo {

int AnalyzeMpegFile(const Path& path, int tagVersion, bool fast, MpegAnalyzer& a) {
  a.firstFrameOffset = -1;
  // One open serves the scan, the walk and the tag step.
  auto file = File::Open(path, File::Access::Read);
  if (!file) return 4;
  ScanFirstFrames(*file, a);
  if (a.firstFrameOffset < 0) return 4;
  // The scan's count is an estimate from the first frames' rates. The walk
  // counts the frames themselves; without it, a count that the encoder put
  // into the first frame is better than the estimate for variable rates.
  std::int64_t counted = fast ? -1 : WalkAllFrames(*file, a);
  if (counted > 0) {
    a.frameCount = counted;
  } else {
    std::int64_t declared = ReadVbrHeaderFrameCount(*file, a);
    if (declared > 0) a.frameCount = declared;
  }
  ReadMpegTags(*file, tagVersion, a);
  return 0;
}

}  // namespace audioinfo
