#include "formats/mpc/mpc_stream.h"

#include <cstring>
#include <limits>

#include "formats/tags/id3v1.h"

namespace audioinfo {
namespace {

constexpr std::size_t kTitleAt = 3, kArtistAt = 33, kAlbumAt = 63, kYearAt = 93, kCommentAt = 97;
constexpr std::size_t kGenreAt = 127;
constexpr double kSamplesPerFrame = 1152;

template <std::size_t N>
void CopyField(std::array<char, N>& field, const unsigned char* from) {
  std::memcpy(field.data(), from, N - 1);
  field[N - 1] = 0;
}

// Truncates toward zero into [0, limit]; NaN and negative values give 0.
std::int64_t TruncateInto(double value, std::int64_t limit) {
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(limit)) return limit;
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::optional<std::int64_t> FindMpcTag(const File& file, std::int64_t fileLength) {
  if (fileLength < static_cast<std::int64_t>(kMpcHeaderBytes + kId3v1Size)) return std::nullopt;
  std::int64_t at = fileLength - static_cast<std::int64_t>(kId3v1Size);
  char magic[3] = {};
  if (file.ReadAt(at, magic, sizeof magic) != static_cast<std::int64_t>(sizeof magic)) return std::nullopt;
  if (std::memcmp(magic, "TAG", 3) != 0) return std::nullopt;
  return at;
}

void ParseMpcTag(const unsigned char* block, MpcTagFields& tag) {
  tag = MpcTagFields{};
  CopyField(tag.title, block + kTitleAt);
  CopyField(tag.artist, block + kArtistAt);
  CopyField(tag.album, block + kAlbumAt);
  CopyField(tag.year, block + kYearAt);
  CopyField(tag.comment, block + kCommentAt);
  if (tag.comment[28] == 0) {
    tag.track = static_cast<std::uint8_t>(tag.comment[29]);
    tag.comment[28] = tag.comment[29] = 0;
  }
  tag.genre = block[kGenreAt];
}

void ComputeMpcStreamInfo(MpcStreamInfo& info) {
  const MpcHeaderInfo& header = info.header;
  info.streamVersion = header.streamVersion;
  info.frameCount = header.frameCount;
  info.profileIndex = header.profileIndex;
  info.frequency = header.frequency > 0 ? header.frequency : 44100;
  info.size = header.fileLength - (info.hasTag ? static_cast<std::int64_t>(kId3v1Size) : 0);
  if (info.size < 0) info.size = 0;
  info.bitrate = static_cast<std::int16_t>(header.headerBitrate);  // 9 bits at most
  info.vbr = false;

  if (info.bitrate < 1 && info.frameCount != 0) {
    double milliseconds = info.frameCount * kSamplesPerFrame * 1000.0 / info.frequency;
    double kbps = static_cast<double>(info.size) * 8 / milliseconds;
    info.bitrate = static_cast<std::int16_t>(TruncateInto(kbps, std::numeric_limits<std::int16_t>::max()));
    info.vbr = true;
  }
  // The factor is taken in single precision: for 44.1 kHz it is 0.022675738.
  const double factor = static_cast<float>(1000.0 / info.frequency);
  info.duration = static_cast<std::int32_t>(
      TruncateInto(info.frameCount * kSamplesPerFrame * factor, std::numeric_limits<std::int32_t>::max()));
}

bool ReadMpcStreamInfo(const File& file, MpcStreamInfo& info) {
  info = MpcStreamInfo{};
  if (!ReadMpcHeader(file, info.header)) return false;
  if (auto at = FindMpcTag(file, info.header.fileLength)) {
    Id3v1Block block{};
    if (file.ReadAt(*at, block.data(), block.size()) == static_cast<std::int64_t>(block.size())) {
      ParseMpcTag(block.data(), info.tag);
      info.hasTag = true;
    }
  }
  ComputeMpcStreamInfo(info);
  return true;
}

int ReadMpcStreamInfo(const Path& path, MpcStreamInfo& info) {
  info = MpcStreamInfo{};
  auto file = File::Open(path, File::Access::Read);
  if (!file || !ReadMpcStreamInfo(*file, info)) return -1;
  return 0;
}

bool AcceptMpcStream(const MpcHeaderInfo& header) {
  if (header.intensityStereo) return false;
  if (header.mpPlusLayout) return header.streamVersion == 7;
  return header.headerBitrate == 0 && header.blockSize == 1 && header.streamVersion >= 4 &&
         header.streamVersion <= 6;
}

int OpenMpcStream(const Path& path, MpcStreamInfo& info, std::optional<File>& file, File::Access access) {
  info = MpcStreamInfo{};
  file.reset();
  auto opened = File::Open(path, access);
  if (!opened || !ReadMpcStreamInfo(*opened, info) || !AcceptMpcStream(info.header)) return -1;
  file = std::move(opened);
  return 0;
}

int OpenMpcStream(const Path& path, MpcStreamInfo& info) {
  std::optional<File> file;
  return OpenMpcStream(path, info, file);
}

std::string_view MpcProfileName(std::uint32_t profileIndex) {
  switch (profileIndex) {
    case 0: return "thumb ";
    case 1: return "radio ";
    case 2: return "standard ";
    case 3: return "xtreme ";
    case 4: return "insane ";
    default: return "n.a. ";
  }
}

}  // namespace audioinfo
