// The working record of one MPEG analysis, and the steps of the analysis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "audioinfo/types.h"
#include "formats/mpeg/mpeg_layout.h"
#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_native.h"
#include "model/tag_family.h"
#include "platform/byte_source.h"

namespace audioinfo {

class StreamWindow;

// Which tag the texts come from: ID3v1, ID3v2, or the ID3v2 tag when the
// file has a readable one and else the ID3v1 tag.
enum class Mp3TagChoice { Id3v1, Id3v2, Auto };
Mp3TagChoice TagChoiceOf(const AudioState& state);

// What a Xing, Info or VBRI header in the first frame declares.
struct VbrHeader {
  std::int64_t frameOffset = -1;  // the frame that carries it; -1 when none
  std::int64_t frames = 0;        // audio frames after it; 0 when not given
  std::int64_t bytes = 0;         // bytes of the stream; 0 when not given
  bool variable = false;          // "Xing" or "VBRI"; "Info" marks a constant rate
};

// A header the scan recorded: its offset and its word.
struct ScannedFrame {
  std::int64_t offset;
  std::uint32_t word;
};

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
  std::int64_t audioEnd = 0;  // the walk stops here: the tags at the end follow
  std::int64_t audioStart = 0;      // after the ID3v2 tags at the start
  std::int64_t scannedFrames = 0;   // the fast scan's estimate, before the walk counts
  VbrHeader vbr;
  // The headers the scan recorded, in file order, for the walk to go on from
  // without reading them again.
  std::vector<ScannedFrame> scanned;

  // The tags, as the tag step finds them.
  bool hasId3v1 = false;
  bool hasId3v2 = false;
  bool usedId3v2 = false;  // the texts below come from the ID3v2 tag
  bool id3v2Unreadable = false;  // the file begins with an ID3v2 tag that can't be read
  Id3Values tags;
  // The tag model's view: the entries and pictures of the ID3v2 tags, or
  // of the ID3v1 tag as ID3v2 frames when a save would add an ID3v2 tag
  // for them; no family when the choice is ID3v1 (its fields are all).
  TagFamily tagFamily = TagFamily::None;
  Id3v2NativeTags native;
};

// The fast scan: votes the stream's kind from the first frame headers of the
// audio and estimates the frame count. firstFrameOffset stays -1 when no
// stream is found.
void ScanFirstFrames(StreamWindow& window, const MpegLayout& layout, MpegAnalyzer& analyzer);
void ScanFirstFrames(const ByteSource& source, MpegAnalyzer& analyzer);

// The full walk: visits every frame from the first and measures the bit
// rates. Returns the number of audio frames of the stream's kind it met, or
// -1 when it could not run.
std::int64_t WalkAllFrames(StreamWindow& window, MpegAnalyzer& analyzer, Diagnostics& diagnostics);
std::int64_t WalkAllFrames(const ByteSource& source, MpegAnalyzer& analyzer);

// Looks for a Xing, Info or VBRI header in the frame at offset, whose word
// is given.
VbrHeader ReadVbrHeader(StreamWindow& window, std::int64_t offset, std::uint32_t word);

// 0: stream found and tags read; 4: no stream. The source is read once for
// all the steps.
int AnalyzeMpegFile(const ByteSource& source, Mp3TagChoice tags, bool fast, MpegAnalyzer& analyzer,
                    Diagnostics& diagnostics);

// The tag step: the ID3v1 tag, and the ID3v2 tag when the choice asks for it.
void ReadMpegTags(const ByteSource& source, const MpegLayout& layout, Mp3TagChoice tags, MpegAnalyzer& analyzer,
                  Diagnostics& diagnostics);

// The one-line description of the stream.
std::string MpegFormatString(const MpegAnalyzer& analyzer);

// Whether the bytes at `at` begin a file of another format that may carry
// MPEG audio frames inside: RIFF (WAV, AVI), Ogg, ASF, Musepack, FLAC, AIFF,
// MP4 and Matroska. Such a file is none of ours, whatever its name.
bool IsOtherContainer(const ByteSource& source, std::int64_t at);

void ReadMpegFile(AudioState& state, const ByteSource& source);
// 3 for a Layer III stream, 2 for Layer II, 0 for none, fewer than 10 frames
// or a file of another format that carries MPEG audio inside.
int ProbeMpegFile(const ByteSource& source);

}  // namespace audioinfo
