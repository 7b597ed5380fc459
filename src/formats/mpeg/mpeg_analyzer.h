// The working record of one MPEG analysis or tag write, and the steps of
// the analysis.
#pragma once

#include <cstdint>
#include <string>

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "formats/mpeg/id3v1.h"
#include "formats/mpeg/id3v2_reader.h"

namespace audioinfo {

struct MpegAnalyzer {
  // The stream, as the scan and the walk find it.
  std::int64_t firstFrameOffset = -1;
  std::int32_t sampleRate = 0;
  std::int32_t channelMode = 0;
  std::int32_t minBitrate = 0;  // kbit/s
  std::int32_t maxBitrate = 0;
  std::int32_t avgBitrate = 0;
  std::int32_t layer = 0;
  std::int32_t version = 0;
  std::int32_t avgFrameLength = 0;
  std::int64_t fileSize = 0;
  std::int64_t frameCount = 0;
  // The first frame of the stream's frequency, layer and version in any
  // channel mode: encoders may give the frame with the Xing header a mode
  // of its own.
  std::int64_t firstFrameOfRateOffset = -1;

  // The tags, as the tag step finds them.
  Id3v1Tag id3v1;
  Id3v2Tag id3v2;
  bool hasId3v1 = false;
  bool hasId3v2 = false;
  std::u16string tagTitle, tagArtist, tagAlbum, tagComments, tagComposer, tagURL, tagEncodedBy, tagCopyright,
      tagGenreText, tagOriginalArtist;
  std::int32_t tagGenre = 0;
  std::int32_t tagYear = 0;
  std::int32_t tagTrack = 0;
};

// Votes the stream's kind from the first frame headers and estimates the
// frame count. firstFrameOffset stays -1 when no stream is found.
void ScanFirstFrames(const Path& path, MpegAnalyzer& analyzer);
void ScanFirstFrames(const File& file, MpegAnalyzer& analyzer);

// Visits every frame and measures the bit rates. Returns the number of
// frames of the stream's kind it met, or -1 when it could not run.
std::int64_t WalkAllFrames(const Path& path, MpegAnalyzer& analyzer);
std::int64_t WalkAllFrames(const File& file, MpegAnalyzer& analyzer);

// The frame count that a Xing, Info or VBRI header in the first frame
// declares; -1 when the first frame carries none.
std::int64_t ReadVbrHeaderFrameCount(const Path& path, const MpegAnalyzer& analyzer);
std::int64_t ReadVbrHeaderFrameCount(const File& file, const MpegAnalyzer& analyzer);

// 0: stream found and tags read; 4: no stream. The file is opened once for
// all the steps, so the result 2 (no second open for the tags) does not
// arise here.
int AnalyzeMpegFile(const Path& path, int tagVersion, bool fast, MpegAnalyzer& analyzer);

// The ID3v1 and ID3v2 parts of the tag step on an open file.
void ReadMpegTags(const File& file, int tagVersion, MpegAnalyzer& analyzer);

// The one-line description of the stream.
std::string MpegFormatString(const MpegAnalyzer& analyzer);

void ReadMpegFile(AudioState& state, const Path& path);
// 3 for a Layer III stream, 2 for Layer II, 0 for none or fewer than 10 frames.
int ProbeMpegFile(const Path& path);

}  // namespace audioinfo
