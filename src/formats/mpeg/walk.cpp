// The full walk: hops from frame to frame by the headers' lengths and
// measures the bit rates exactly. Every 4-byte read goes through a large
// buffered window, so a frame costs memory accesses, not system calls.
#include <algorithm>
#include <cstring>

#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/buffered_reader.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

constexpr int kMaxResyncSteps = 100000;

bool ReadWord(BufferedReader& reader, std::int64_t position, unsigned char word[4]) {
  reader.Seek(position);
  return reader.Read(word, 4) == 4;
}

// Rates are summed as they come; only the last two entries are held back,
// since a walk that met more than two frames leaves those out.
class RateList {
 public:
  void Append(int rate) {
    if (count_ >= 2) Take(held_[count_ % 2]);
    held_[count_ % 2] = rate;
    ++count_;
  }
  std::int64_t count() const { return count_; }

  void Finish(MpegAnalyzer& a) {
    if (count_ <= 2) {
      for (std::int64_t i = 0; i < count_; ++i) Take(held_[i]);
    }
    std::int64_t n = taken_;
    if (n == 0) return;
    a.minBitrate = min_;
    a.maxBitrate = max_;
    // The mean rounded to nearest, halves up, in exact integer arithmetic.
    if (n > 0) a.avgBitrate = static_cast<std::int32_t>((2 * sum_ + n) / (2 * n));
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

}  // namespace

std::int64_t WalkAllFrames(const Path& path, MpegAnalyzer& a) {
  auto file = File::Open(path, File::Access::Read);
  return file ? WalkAllFrames(*file, a) : -1;
}

std::int64_t WalkAllFrames(const File& file, MpegAnalyzer& a) {
  if (a.firstFrameOffset < 0) return -1;
  // A window that stays in the second-level cache: the kernel's copy into it
  // is the only pass over the bytes.
  BufferedReader reader(file, 128 * 1024);
  unsigned char word[4];
  std::int64_t p = a.firstFrameOffset;
  if (!ReadWord(reader, p, word)) return -1;
  MpegFrameHeader h = DecodeMpegHeader(word);
  if (!h.valid || h.layer < 2) return -1;
  a.sampleRate = h.sampleRate;
  a.channelMode = h.channelMode;
  a.layer = h.layer;
  a.version = h.version;

  RateList rates;
  for (;;) {
    if (h.layer == a.layer && h.sampleRate == a.sampleRate) rates.Append(h.bitrate);
    const int length = MpegPaddedFrameLength(h);
    p += length;
    if (!ReadWord(reader, p, word)) break;
    if (std::memcmp(word, "TAG", 3) == 0) break;
    MpegFrameHeader next = DecodeMpegHeader(word);
    if (next.valid && length <= kLongestMpegFrame) {
      h = next;
      continue;
    }
    // Lost the chain: search forward from the middle of the last frame.
    p -= length / 2;
    bool found = false;
    for (int step = 0; ReadWord(reader, p, word); ++p, ++step) {
      next = DecodeMpegHeader(word);
      if (next.valid) {
        found = true;
        break;
      }
      if (step >= kMaxResyncSteps) break;
    }
    if (!found) break;
    h = next;
  }
  rates.Finish(a);
  return rates.count();
}

}  // namespace audioinfo
