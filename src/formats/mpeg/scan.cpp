// The fast scan: frame headers from the first blocks of the file, a vote on
// the stream's kind and a frame-count estimate. Its cost is bounded: at most
// 4,000,000 bytes in 10000-byte blocks and 201 headers.
#include <array>
#include <cstring>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

constexpr std::int64_t kScanBlockSize = 10000;
constexpr std::int64_t kGiveUpAfter = 1000000;
constexpr std::int64_t kReadLimit = 4000000;
constexpr std::size_t kMaxHeaders = 200;  // one more is recorded, and not voted

struct Recorded {
  int bitrate;
  int sampleRate;
  int version;
  int layer;
  int channelMode;
  std::int64_t offset;

  // Equal kinds compare equal; the order is the vote's tie order.
  auto Kind() const { return std::make_tuple(sampleRate, layer, version, channelMode); }
};

std::vector<Recorded> RecordHeaders(const File& file, std::int64_t fileSize) {
  std::vector<Recorded> recorded;
  recorded.reserve(kMaxHeaders + 1);
  std::array<unsigned char, kScanBlockSize> block{};
  std::int64_t blockStart = 0;
  while (fileSize > 0) {
    if (blockStart > kGiveUpAfter && recorded.size() < 3) break;
    std::int64_t n = file.ReadAt(blockStart, block.data(), block.size());
    if (n < 6 || blockStart + n > kReadLimit) break;
    std::int64_t i = 0;
    while (i < n - 4) {
      // Only a 0xFF byte can start a header.
      if (block[static_cast<std::size_t>(i)] != 0xFF) {
        const void* next = std::memchr(block.data() + i, 0xFF, static_cast<std::size_t>(n - 4 - i));
        if (next == nullptr) {
          i = n - 4;
          break;
        }
        i = static_cast<const unsigned char*>(next) - block.data();
      }
      MpegFrameHeader h = DecodeMpegHeader(block.data() + i);
      if (h.valid && (h.layer == 2 || h.layer == 3)) {
        recorded.push_back({h.bitrate, h.sampleRate, h.version, h.layer, h.channelMode, blockStart + i});
        // Skip the frame; the search resumes two bytes before the next one.
        i += MpegFrameLength(h.bitrate, h.sampleRate, h.version, h.layer) - 3;
        if (recorded.size() > kMaxHeaders) break;
      }
      ++i;
    }
    blockStart += i;
    if (recorded.size() > kMaxHeaders || blockStart >= fileSize) break;
  }
  return recorded;
}

}  // namespace

void ScanFirstFrames(const Path& path, MpegAnalyzer& a) {
  a.firstFrameOffset = -1;
  auto file = File::Open(path, File::Access::Read);
  if (file) ScanFirstFrames(*file, a);
}

void ScanFirstFrames(const File& file, MpegAnalyzer& a) {
  a.firstFrameOffset = -1;
  a.fileSize = std::max<std::int64_t>(file.Size(), 0);
  std::vector<Recorded> recorded = RecordHeaders(file, a.fileSize);
  if (recorded.size() < 2) return;
  recorded.pop_back();  // the last one recorded does not vote

  // Most voters wins; on equal counts the smallest kind in the tie order.
  std::map<decltype(recorded[0].Kind()), int> votes;
  for (const Recorded& r : recorded) ++votes[r.Kind()];
  auto winner = votes.begin();
  for (auto it = votes.begin(); it != votes.end(); ++it) {
    if (it->second > winner->second) winner = it;
  }
  const auto kind = winner->first;
  std::tie(a.sampleRate, a.layer, a.version, a.channelMode) = kind;

  // Extremes resist outliers: a new one counts on the fourth rate beyond the old.
  for (const Recorded& r : recorded) {
    if (r.sampleRate == a.sampleRate && r.layer == a.layer && r.version == a.version) {
      a.firstFrameOfRateOffset = r.offset;
      break;
    }
  }
  bool first = true;
  int lowCount = 0, highCount = 0, count = 0;
  std::int64_t sum = 0;
  for (const Recorded& r : recorded) {
    if (r.Kind() != kind) continue;
    if (first) {
      a.firstFrameOffset = r.offset;
      a.minBitrate = a.maxBitrate = r.bitrate;
      first = false;
    }
    ++count;
    sum += r.bitrate;
    if (r.bitrate < a.minBitrate) {
      if (lowCount < 3) ++lowCount;
      else a.minBitrate = r.bitrate, lowCount = 0;
    }
    if (r.bitrate > a.maxBitrate) {
      if (highCount < 3) ++highCount;
      else a.maxBitrate = r.bitrate, highCount = 0;
    }
  }
  a.avgBitrate = static_cast<std::int16_t>(sum / count);
  a.avgFrameLength = MpegFrameLength(a.avgBitrate, a.sampleRate, a.version, a.layer);
  a.frameCount = a.avgFrameLength > 0 ? (a.fileSize - a.firstFrameOffset) / a.avgFrameLength : 0;

  // Rates within 5 kbit/s of an extreme count as constant.
  if (std::abs(a.avgBitrate - a.minBitrate) <= 5) a.avgBitrate = a.maxBitrate = a.minBitrate;
  if (std::abs(a.avgBitrate - a.maxBitrate) <= 5) a.avgBitrate = a.minBitrate = a.maxBitrate;
}

}  // namespace audioinfo
