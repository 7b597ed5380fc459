// The full walk: hops from frame to frame by the headers' lengths and
// measures the bit rates exactly. It goes on through the scan's window: the
// frames the scan recorded are taken from its list, and the window holds the
// bytes after them, so no byte is read twice. Headers are decoded by table
// straight from the window.
#include <algorithm>
#include <cstring>
#include <string>

#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/mpeg/stream_window.h"

namespace audioinfo {
namespace {

constexpr int kMaxResyncSteps = 100000;

// Rates are summed as they come; only the last two entries are held back,
// since a walk that met more than two frames leaves those out.
class RateList {
 public:
  void Append(int rate) {
    if (count_ >= 2) Take(held_[count_ & 1]);
    held_[count_ & 1] = rate;
    ++count_;
  }
  std::int64_t count() const { return count_; }

  void Finish(MpegAnalyzer& a) {
    if (count_ <= 2) {
      for (std::int64_t i = 0; i < count_; ++i) Take(held_[i]);
    }
    if (taken_ == 0) return;
    a.minBitrate = min_;
    a.maxBitrate = max_;
    // The mean rounded to nearest, halves up, in exact integer arithmetic.
    a.avgBitrate = static_cast<std::int32_t>((2 * sum_ + taken_) / (2 * taken_));
  }

 private:
  void Take(int rate) {
    min_ = taken_ == 0 ? rate : std::min(min_, rate);
    max_ = taken_ == 0 ? rate : std::max(max_, rate);
    sum_ += rate;
    ++taken_;
  }

  int held_[2] = {0, 0};
  std::int64_t count_ = 0;
  std::int64_t taken_ = 0;
  std::int64_t sum_ = 0;
  int min_ = 0, max_ = 0;
};

// The word at p when it starts a frame of the stream that chains into the
// next one (or ends where the audio ends); 0 otherwise.
std::uint32_t ChainedStreamWord(StreamWindow& window, std::int64_t p, std::uint32_t streamKind) {
  const std::uint8_t* b = window.At(p, 4);
  if (!b) return 0;
  const std::uint32_t word = LoadBe32(b);
  const int length = MpegWordFrameLength(word);
  if (length == 0 || MpegWordStreamKind(word) != streamKind) return 0;
  if (p + length == window.end()) return word;
  const std::uint8_t* next = window.At(p + length, 4);
  if (!next) return 0;
  const std::uint32_t nextWord = LoadBe32(next);
  return MpegWordFrameLength(nextWord) != 0 && MpegWordStreamKind(nextWord) == streamKind ? word : 0;
}

// Lost the chain: searches on from p for a frame of the stream that chains.
// The position found and its word, or -1.
std::int64_t Resynchronise(StreamWindow& window, std::int64_t p, std::uint32_t streamKind, std::uint32_t& word) {
  std::int64_t steps = 0;
  while (steps <= kMaxResyncSteps) {
    ByteSpan bytes = window.From(p, 4);
    if (bytes.size() < 4) return -1;
    const std::size_t room =
        std::min<std::size_t>(bytes.size() - 3, static_cast<std::size_t>(kMaxResyncSteps - steps + 1));
    const void* sync = std::memchr(bytes.data(), 0xFF, room);
    const std::int64_t skipped = sync ? static_cast<const std::uint8_t*>(sync) - bytes.data()
                                      : static_cast<std::int64_t>(room);
    p += skipped;
    steps += skipped;
    if (!sync || steps > kMaxResyncSteps) continue;
    word = ChainedStreamWord(window, p, streamKind);
    if (word != 0) return p;
    ++p;
    ++steps;
  }
  return -1;
}

}  // namespace

std::int64_t WalkAllFrames(StreamWindow& window, MpegAnalyzer& a, Diagnostics& diagnostics) {
  if (a.firstFrameOffset < 0) return -1;
  std::int64_t p = a.firstFrameOffset;
  // The frames the scan recorded from the first one on, while they chain.
  auto replayed = std::find_if(a.scanned.begin(), a.scanned.end(),
                               [&](const ScannedFrame& f) { return f.offset == p; });
  std::uint32_t word = 0;
  if (replayed != a.scanned.end()) {
    word = replayed->word;
  } else if (const std::uint8_t* b = window.At(p, 4)) {
    word = LoadBe32(b);
  }
  if (MpegWordFrameLength(word) == 0 || MpegWordLayer(word) < 2) return -1;
  const std::uint32_t streamKind = MpegWordStreamKind(word);

  RateList rates;
  for (;;) {
    const int length = MpegWordFrameLength(word);
    if (MpegWordStreamKind(word) == streamKind && p != a.vbr.frameOffset) rates.Append(MpegWordBitrate(word));
    p += length;
    if (replayed != a.scanned.end() && ++replayed != a.scanned.end() && replayed->offset == p) {
      word = replayed->word;
      continue;
    }
    replayed = a.scanned.end();
    const std::uint8_t* b = window.At(p, 4);
    if (!b) break;
    if (b[0] == 'T' && b[1] == 'A' && b[2] == 'G') break;
    word = LoadBe32(b);
    if (MpegWordFrameLength(word) != 0) continue;
    // Lost the chain: search on from the middle of the last frame.
    const std::int64_t lost = p;
    p = Resynchronise(window, p - length / 2, streamKind, word);
    if (p < 0) {
      diagnostics.Note("mpeg-frames-end", lost, "no frame follows the last one before the end of the audio");
      break;
    }
    diagnostics.Note("mpeg-resync", lost, [&] {
      return "lost the frame chain; the next frame is at " + std::to_string(p);
    });
  }
  rates.Finish(a);
  return rates.count();
}

std::int64_t WalkAllFrames(const ByteSource& source, MpegAnalyzer& a) {
  Diagnostics quiet;
  StreamWindow window(source, a.audioEnd > 0 ? a.audioEnd : source.Size());
  return WalkAllFrames(window, a, quiet);
}

}  // namespace audioinfo
