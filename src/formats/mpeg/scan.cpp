// The fast scan: frame headers from the start of the audio, a vote on the
// stream's kind and a frame-count estimate. A header counts only when the
// frame it starts chains: the next header lies where its length says and
// shares its version, layer and frequency, as stream parsers resynchronise.
// Sync patterns in cover art, other tags or garbage so find no voice. The
// cost is bounded: 4,000,000 bytes searched at the most, and 200 headers.
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/mpeg/stream_window.h"

namespace audioinfo {
namespace {

constexpr std::int64_t kGiveUpAfter = 1000000;
constexpr std::int64_t kSearchLimit = 4000000;
constexpr std::size_t kMaxHeaders = 200;
// Xing, Info and VBRI headers sit in the stream's first frame; the first few
// recorded headers are looked at for one.
constexpr std::size_t kVbrCandidates = 3;

// The vote's key; its order is the tie order.
using Kind = std::tuple<int, int, int, int>;  // frequency, layer, version, channel mode

Kind KindOf(std::uint32_t word) {
  const MpegFrameHeader h = DecodeMpegWord(word);
  return {h.sampleRate, h.layer, h.version, h.channelMode};
}

bool IsStreamLayer(std::uint32_t word) {
  const int layer = MpegWordLayer(word);
  return layer == 2 || layer == 3;
}

// The header at p, when its frame chains into another of its kind, or ends
// where the audio does (the last frame of a stream, which may be its only one).
bool Chains(StreamWindow& window, std::int64_t p, std::uint32_t word, int length) {
  if (p + length == window.end()) return true;
  const std::uint8_t* next = window.At(p + length, 4);
  if (!next) return false;
  const std::uint32_t nextWord = LoadBe32(next);
  return MpegWordFrameLength(nextWord) != 0 && MpegWordStreamKind(nextWord) == MpegWordStreamKind(word);
}

void RecordHeaders(StreamWindow& window, std::int64_t start, MpegAnalyzer& a, std::vector<VbrHeader>& vbr) {
  const std::int64_t searchEnd = std::min(window.end(), start + kSearchLimit);
  std::int64_t p = start;
  while (p + 4 <= searchEnd && a.scanned.size() < kMaxHeaders) {
    // Past the first million bytes only a search that found a stream goes on.
    const std::int64_t limit = a.scanned.size() < 3 ? std::min(searchEnd, start + kGiveUpAfter + 4) : searchEnd;
    if (p + 4 > limit) break;
    ByteSpan bytes = window.From(p, 4);
    if (bytes.size() < 4) break;
    // Only a 0xFF byte can start a header.
    const std::size_t room = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(bytes.size()) - 3, limit - 3 - p));
    const void* sync = std::memchr(bytes.data(), 0xFF, room);
    if (!sync) {
      p += static_cast<std::int64_t>(room);
      continue;
    }
    p += static_cast<const std::uint8_t*>(sync) - bytes.data();
    const std::uint32_t word = LoadBe32(static_cast<const std::uint8_t*>(sync));
    const int length = MpegWordFrameLength(word);
    if (length == 0 || !IsStreamLayer(word) || !Chains(window, p, word, length)) {
      ++p;
      continue;
    }
    a.scanned.push_back({p, word});
    if (a.scanned.size() <= kVbrCandidates) {
      VbrHeader header = ReadVbrHeader(window, p, word);
      if (header.frameOffset >= 0) vbr.push_back(header);
    }
    p += length;
  }
}

// The winning kind, and the stream's first frame: its first frame of that
// version, layer and frequency in any channel mode (encoders give the Xing
// frame a mode of its own, and streams change modes). Returns the word of
// that frame, 0 when there is none.
std::uint32_t Vote(MpegAnalyzer& a) {
  // Most voters wins; on equal counts the smallest kind in the tie order.
  std::map<Kind, int> votes;
  for (const ScannedFrame& f : a.scanned) ++votes[KindOf(f.word)];
  auto winner = votes.begin();
  for (auto it = votes.begin(); it != votes.end(); ++it) {
    if (it->second > winner->second) winner = it;
  }
  std::tie(a.sampleRate, a.layer, a.version, a.channelMode) = winner->first;
  for (const ScannedFrame& f : a.scanned) {
    auto [rate, layer, version, mode] = KindOf(f.word);
    if (rate == a.sampleRate && layer == a.layer && version == a.version) {
      a.firstFrameOffset = f.offset;
      return f.word;
    }
  }
  return 0;
}

// Bit-rate statistics over the stream's audio frames (the VBR header frame
// carries none), and the frame-count estimate. False when no audio frame
// was recorded.
bool MeasureRates(MpegAnalyzer& a, std::uint32_t firstWord) {
  const std::uint32_t streamKind = MpegWordStreamKind(firstWord);
  // Extremes resist outliers: a new one counts on the fourth rate beyond the old.
  bool first = true;
  int lowCount = 0, highCount = 0, count = 0;
  std::int64_t sum = 0, lengths = 0;
  for (const ScannedFrame& f : a.scanned) {
    if (f.offset < a.firstFrameOffset || MpegWordStreamKind(f.word) != streamKind || f.offset == a.vbr.frameOffset) {
      continue;
    }
    const int rate = MpegWordBitrate(f.word);
    if (first) {
      a.minBitrate = a.maxBitrate = rate;
      first = false;
    }
    ++count;
    sum += rate;
    lengths += MpegWordFrameLength(f.word);
    if (rate < a.minBitrate) {
      if (lowCount < 3) ++lowCount;
      else a.minBitrate = rate, lowCount = 0;
    }
    if (rate > a.maxBitrate) {
      if (highCount < 3) ++highCount;
      else a.maxBitrate = rate, highCount = 0;
    }
  }
  if (count == 0) return false;
  a.avgBitrate = static_cast<std::int16_t>(sum / count);
  a.avgFrameLength = MpegFrameLength(a.avgBitrate, a.sampleRate, a.version, a.layer);
  std::int64_t audioFrom = a.firstFrameOffset;
  if (a.vbr.frameOffset == a.firstFrameOffset) audioFrom += MpegWordFrameLength(firstWord);
  // The estimate divides by the frames' mean length, their padding bytes
  // included: the length at the mean rate without them is short by up to
  // half a percent (a 44.1 kHz stream pads every other frame or so), which
  // would add seconds to an hour. Rounded to nearest, as the audio rarely
  // ends exactly on a frame's end.
  const std::int64_t span = std::max<std::int64_t>(a.audioEnd - audioFrom, 0);
  a.frameCount = (2 * span * count + lengths) / (2 * lengths);
  return true;
}

// The average of a variable rate from what the VBR header declares: the
// stream's bytes over its playing time. False when the header declares no
// usable counts.
bool AverageFromVbrHeader(MpegAnalyzer& a) {
  if (!a.vbr.variable || a.vbr.frames <= 0 || a.vbr.bytes <= 0 || a.sampleRate <= 0) return false;
  const double seconds = static_cast<double>(a.vbr.frames) * MpegSamplesPerFrame(a.version, a.layer) / a.sampleRate;
  const double kbps = static_cast<double>(a.vbr.bytes) * 8 / seconds / 1000;
  if (kbps < 1 || kbps > 640) return false;
  a.avgBitrate = static_cast<std::int32_t>(kbps + 0.5);
  return true;
}

}  // namespace

void ScanFirstFrames(StreamWindow& window, const MpegLayout& layout, MpegAnalyzer& a) {
  a.firstFrameOffset = -1;
  a.fileSize = layout.fileSize;
  a.audioEnd = layout.audioEnd;
  a.scanned.clear();
  a.vbr = {};
  std::vector<VbrHeader> vbr;
  RecordHeaders(window, layout.audioStart, a, vbr);
  if (a.scanned.empty()) return;
  const std::uint32_t firstWord = Vote(a);
  // A VBR header counts only in the stream's first frame.
  for (const VbrHeader& header : vbr) {
    if (header.frameOffset == a.firstFrameOffset) a.vbr = header;
  }
  if (!MeasureRates(a, firstWord)) {
    a.firstFrameOffset = -1;  // the header frame alone: no audio
    return;
  }
  // The header's average stands: snapping it to the first frames' rate
  // would undo it (a VBR stream often starts at its lowest rate).
  if (AverageFromVbrHeader(a)) return;

  // Rates within 5 kbit/s of an extreme count as constant.
  if (std::abs(a.avgBitrate - a.minBitrate) <= 5) a.avgBitrate = a.maxBitrate = a.minBitrate;
  if (std::abs(a.avgBitrate - a.maxBitrate) <= 5) a.avgBitrate = a.minBitrate = a.maxBitrate;
}

void ScanFirstFrames(const ByteSource& source, MpegAnalyzer& a) {
  Diagnostics quiet;
  MpegLayout layout = LocateMpegParts(source, quiet);
  StreamWindow window(source, layout.audioEnd);
  ScanFirstFrames(window, layout, a);
}

}  // namespace audioinfo
