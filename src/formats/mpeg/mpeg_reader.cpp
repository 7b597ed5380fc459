// ReadMpegFile and ProbeMpegFile: the analysis as the object sees it.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/mpeg/stream_window.h"
#include "formats/tags/id3_state.h"
#include "formats/tags/id3v1.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"
#include "platform/bytes.h"

namespace audioinfo {
namespace {

// The tag-selection rule: the texts of the chosen tag kind, or empty texts
// when that kind is absent (the other kind is never used).
void SelectTags(AudioState& state, const MpegAnalyzer& a) {
  const bool found = a.usedId3v2 ? a.hasId3v2 : a.hasId3v1;
  if (!found) {
    for (AutomationString* text : {&state.infoTitle, &state.infoAlbum, &state.infoArtist, &state.infoComments,
                                   &state.infoCopyright, &state.infoComposer, &state.infoURL, &state.infoEncodedBy,
                                   &state.infoOriginalArtist}) {
      *text = std::u16string();
    }
    state.infoGenre = 12;
    state.infoYear = 0;
    state.infoTrack = 0;
    return;
  }
  // ID3v1 holds no composer, URL, encoder, copyright or original artist: its values are empty.
  SetStateFromId3Values(state, a.tags);
}

void SetTagModel(AudioState& state, MpegAnalyzer& a) {
  SetReadTags(state, a.tagFamily, std::move(a.native.entries));
  for (Id3v2ReadPicture& read : a.native.pictures) AddReadPicture(state, std::move(read.picture), read.offset, read.zlib);
}

void FillState(AudioState& state, const MpegAnalyzer& a) {
  state.Frequency = a.sampleRate;
  state.Channels = a.channelMode == 1 ? 1 : 2;
  // Kept within 32 bits: a stream too long for them never wraps to a negative
  // count. The duration comes from the whole count: the milliseconds of an
  // audiobook past 13.5 hours at 44.1 kHz still fit.
  const std::int64_t samples = std::max<std::int64_t>(a.frameCount * MpegSamplesPerFrame(a.version, a.layer), 0);
  state.Samples = static_cast<std::int32_t>(std::min<std::int64_t>(samples, INT32_MAX));
  state.Duration = state.Frequency > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(
                                             (samples * 1000 + state.Frequency / 2) / state.Frequency, INT32_MAX))
                                       : 0;
  state.Bitrate = a.avgBitrate * 1000;
  state.BitsPerSample = 16;
  state.FormatTag = 0;
  state.SetFormatString(MpegFormatString(a));
  SelectTags(state, a);
}

// The frames the probe wants before it calls a file an MPEG stream.
constexpr std::int64_t kProbeFrames = 10;

}  // namespace

bool IsOtherContainer(const ByteSource& source, std::int64_t at) {
  std::uint8_t start[16] = {};
  if (source.ReadAt(at, start, sizeof start) < 8) return false;
  auto is = [&](std::string_view magic, std::size_t offset = 0) {
    return std::memcmp(start + offset, magic.data(), magic.size()) == 0;
  };
  static constexpr std::uint8_t kAsf[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  return is("RIFF") || is("RF64") || is("OggS") || is("MP+") || is("MPCK") || is("fLaC") || is("FORM") ||
         is("ftyp", 4) || is("\x1A\x45\xDF\xA3") || std::memcmp(start, kAsf, sizeof kAsf) == 0;
}

namespace {

// Whether the frames from the first run header to header to the end of the
// audio: a short stream (a click, a sample cut short) whose every byte is a
// frame. Stray syncs in noise don't chain that way.
bool FramesChainToTheEnd(const ByteSource& source, const MpegAnalyzer& a) {
  std::int64_t at = a.firstFrameOffset;
  std::int64_t frames = 0;
  std::uint32_t kind = 0;
  while (at >= 0 && at < a.audioEnd && frames <= kProbeFrames) {
    std::uint8_t bytes[4];
    if (source.ReadAt(at, bytes, 4) != 4) return false;
    const std::uint32_t word = LoadBe32(bytes);
    const int length = MpegWordFrameLength(word);
    if (length <= 0 || (frames > 0 && MpegWordStreamKind(word) != kind)) return false;
    kind = MpegWordStreamKind(word);
    at += length;
    ++frames;
  }
  // One frame alone must begin where the audio does.
  return at == a.audioEnd && (frames > 1 || a.firstFrameOffset == a.audioStart);
}

// Why the frames found are no stream of the type, as the probe would judge:
// another format's container, or a few frames that don't make a stream.
std::optional<std::string> WhyNoStream(const ByteSource& source, const MpegAnalyzer& a, std::int64_t& at,
                                       bool lookForContainers) {
  // The writer refuses other formats' containers by itself: they are looked
  // for only when the findings are asked for.
  if (lookForContainers && IsOtherContainer(source, a.audioStart)) {
    at = a.audioStart;
    return "the file is another format's container that holds MPEG frames";
  }
  if (a.scannedFrames < kProbeFrames && !FramesChainToTheEnd(source, a)) {
    at = a.firstFrameOffset;
    return "only " + std::to_string(a.scannedFrames) + " MPEG frames: too few for a stream";
  }
  return std::nullopt;
}

}  // namespace

void ReadMpegFile(AudioState& state, const ByteSource& source) {
  try {
    MpegAnalyzer analyzer;
    if (AnalyzeMpegFile(source, TagChoiceOf(state), state.mp3FastAnalysis != 0, analyzer, state.diagnostics) == 0) {
      FillState(state, analyzer);
      SetTagModel(state, analyzer);
      std::int64_t at = -1;
      if (std::optional<std::string> why = WhyNoStream(source, analyzer, at, state.diagnostics.enabled())) {
        state.diagnostics.Note("probe-refuses", at, *why);
        RefuseSavesAfterRead(state, ReadVerdict::NotAudio, "the file holds no MPEG stream: " + *why);
      }
    } else {
      state.diagnostics.Note("no-mpeg-frame", -1, "no MPEG frame found: the file holds no Layer II or III stream");
    }
    if (analyzer.id3v2Unreadable) {
      RefuseSavesAfterRead(state, ReadVerdict::TagUnreadable, "the file begins with an ID3v2 tag that can't be read");
    }
  } catch (const std::bad_alloc&) {
    // What was read stands; the size below is set in any case.
  }
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(source.Size()));
}

int ProbeMpegFile(const ByteSource& source) {
  try {
    Diagnostics quiet;
    const MpegLayout layout = LocateMpegParts(source, quiet);
    if (IsOtherContainer(source, layout.audioStart)) return 0;
    MpegAnalyzer analyzer;
    StreamWindow window(source, layout.audioEnd);
    ScanFirstFrames(window, layout, analyzer);
    if (analyzer.firstFrameOffset < 0) return 0;
    return analyzer.frameCount >= kProbeFrames ? analyzer.layer : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace audioinfo
