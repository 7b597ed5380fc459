/*
 * Finds where a Musepack stream lies in its file, derives its properties and decides whether it is
 * taken. ReadMpcStreamInfo skips leading ID3v2 tags, reads the header, then moves streamEnd back
 * from the end of the file over the ID3v1 and APEv2 tags. Version 8 packets are read within those
 * bounds, and ComputeMpcStreamInfo comes last because the average bit rate depends on the stream's
 * size. OpenMpcStream adds the acceptance test on top.
 */
#include "formats/mpc/mpc_stream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "formats/tags/id3v1.h"

namespace audioinfo {
namespace {

// Offsets into the 128-byte block. The widths come from the MpcTagFields arrays, so the two must
// agree: title at 3 with 30 bytes ends where artist begins, at 33.
constexpr std::size_t kTitleAt = 3, kArtistAt = 33, kAlbumAt = 63, kYearAt = 93, kCommentAt = 97;
constexpr std::size_t kGenreAt = 127;
constexpr double kSamplesPerFrame = 1152;
constexpr std::int64_t kId3v2HeaderSize = 10;
// Bounds the loop in SkipMpcId3v2; a ninth tag in a row would be taken as the start of the stream.
constexpr int kMaxLeadingId3v2 = 8;
// The profile field of version 7 and the encoder information of version 8
// (in eighths there) count the profile "thumb" as 8.
constexpr std::uint32_t kFirstNamedProfile = 8;
// Has no case in MpcProfileName, so it falls to the default text there.
constexpr std::uint32_t kNoProfile = 6;

// N includes the closing zero: a 31-char field takes 30 bytes, the 5-char year takes 4.
template <std::size_t N>
void CopyField(std::array<char, N>& field, const unsigned char* from) {
  std::memcpy(field.data(), from, N - 1);
  field[N - 1] = 0;
}

// Truncates toward zero into [0, limit]; NaN and negative values give 0.
std::int64_t TruncateInto(double value, std::int64_t limit) {
  // Written as a negation because a comparison with NaN is false; value <= 0 would let NaN through
  // to the cast, which is undefined for it.
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(limit)) return limit;
  return static_cast<std::int64_t>(value);
}

// Expects info.size to be set and bitrate and vbr cleared, as ComputeMpcStreamInfo does before
// calling it.
void ComputeSv8(MpcStreamInfo& info) {
  const Sv8StreamInfo& sv8 = info.sv8;
  info.frequency = sv8.frequency;
  info.channels = static_cast<std::int32_t>(sv8.channels);
  // The counts are unsigned, so a silence longer than the stream would wrap to a huge number; it
  // gives 0 instead.
  const std::uint64_t perChannel = sv8.samples > sv8.beginningSilence ? sv8.samples - sv8.beginningSilence : 0;
  // The cap of 2^40 is applied before the multiplication to leave room in 64 bits for the channel
  // count.
  info.samples = static_cast<std::int64_t>(std::min<std::uint64_t>(perChannel, std::uint64_t{1} << 40)) * info.channels;
  const std::uint64_t frameSamples = 1152;
  // Rounds up, so a partly filled last frame counts: 1153 samples give (1153 + 1151) / 1152 = 2
  // frames.
  info.frameCount = static_cast<std::uint32_t>(std::min<std::uint64_t>((perChannel + frameSamples - 1) / frameSamples,
                                                                       std::numeric_limits<std::uint32_t>::max()));
  // The profile in eighths, rounded to the nearest whole profile.
  const std::uint32_t profile = (sv8.profile + 4) / 8;
  // A field of 80 gives (80 + 4) / 8 = 10, and 10 - 8 = 2 is "standard". Profiles below 8 have no
  // name and would wrap in the unsigned subtraction.
  info.profileIndex = sv8.hasEncoderInfo && profile >= kFirstNamedProfile ? profile - kFirstNamedProfile : kNoProfile;
  const double milliseconds = info.frequency > 0 ? static_cast<double>(perChannel) * 1000.0 / info.frequency : 0;
  info.duration = static_cast<std::int32_t>(TruncateInto(milliseconds, std::numeric_limits<std::int32_t>::max()));
  // Also guards the division below: without samples or a frequency, milliseconds would be 0. The
  // bit rate then stays 0.
  info.vbr = perChannel > 0 && info.frequency > 0;
  if (info.vbr) {
    const double kbps = static_cast<double>(info.size) * 8 / milliseconds;
    info.bitrate = static_cast<std::int16_t>(TruncateInto(kbps, std::numeric_limits<std::int16_t>::max()));
  }
}

}  // namespace

std::optional<std::int64_t> FindMpcTag(const ByteSource& source, std::int64_t fileLength, std::int64_t streamStart) {
  // The stream's 12 header bytes and the 128-byte tag must both fit, so fewer than 140 bytes from
  // streamStart means no tag.
  if (fileLength - streamStart < static_cast<std::int64_t>(kMpcHeaderBytes + kId3v1Size)) return std::nullopt;
  std::int64_t at = fileLength - static_cast<std::int64_t>(kId3v1Size);
  char magic[3] = {};
  if (source.ReadAt(at, magic, sizeof magic) != static_cast<std::int64_t>(sizeof magic)) return std::nullopt;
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

// Works only from what info already holds: header, sv8, streamStart and streamEnd must be final
// before the call.
void ComputeMpcStreamInfo(MpcStreamInfo& info) {
  const MpcHeaderInfo& header = info.header;
  info.streamVersion = header.streamVersion;
  info.size = std::max<std::int64_t>(info.streamEnd - info.streamStart, 0);
  info.bitrate = 0;
  info.vbr = false;
  if (header.sv8) return ComputeSv8(info);

  info.frameCount = header.frameCount;
  info.profileIndex = header.profileIndex;
  info.frequency = header.frequency > 0 ? header.frequency : 44100;
  info.channels = 2;
  info.samples = std::int64_t{info.frameCount} * 2304;  // two channels of 1152
  info.bitrate = static_cast<std::int16_t>(header.headerBitrate);  // 9 bits at most
  // Without a header bit rate the average is used, bits per millisecond being kbit/s. 1000 frames
  // at 44100 Hz last about 26122 ms, so 500000 bytes give 4000000 / 26122 = 153. A frame count of
  // 0 would divide by zero and is left at bit rate 0.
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

std::int64_t SkipMpcId3v2(const ByteSource& source, Diagnostics& diagnostics) {
  const std::int64_t length = source.Size();
  std::int64_t at = 0;
  for (int n = 0; n < kMaxLeadingId3v2; ++n) {
    std::uint8_t header[kId3v2HeaderSize] = {};
    if (source.ReadAt(at, header, sizeof header) != kId3v2HeaderSize) break;
    ByteCursor c(header, sizeof header);
    if (!c.Expect("ID3")) break;
    c.Skip(2);  // version
    const std::uint8_t flags = c.U8();
    // The stored size leaves out the 10-byte header and the footer that flag 0x10 announces: a
    // body of 1000 bytes with a footer takes 1020.
    const std::int64_t size = kId3v2HeaderSize + c.Synchsafe32() + ((flags & 0x10) ? kId3v2HeaderSize : 0);
    // An overrunning tag is not skipped, so the returned position stays at its "ID3" and the
    // header is read from there.
    if (at + size > length) {
      diagnostics.Note("id3v2-overrun", at, "an ID3v2 tag before the stream runs past the file");
      break;
    }
    diagnostics.Note("id3v2-skipped", at, [&] { return "an ID3v2 tag of " + std::to_string(size) + " bytes before the stream is skipped"; });
    at += size;
  }
  return at;
}

bool ReadMpcStreamInfo(const ByteSource& source, MpcStreamInfo& info, Diagnostics& diagnostics) {
  info = MpcStreamInfo{};
  const std::int64_t length = source.Size();
  if (length < 0) return false;
  info.streamStart = SkipMpcId3v2(source, diagnostics);
  if (!ReadMpcHeader(source, info.streamStart, info.header)) return false;
  info.streamEnd = length;
  if (auto at = FindMpcTag(source, length, info.streamStart)) {
    // If this second read falls short, the tag counts as absent and its bytes stay in the stream.
    Id3v1Block block{};
    if (source.ReadAt(*at, block.data(), block.size()) == static_cast<std::int64_t>(block.size())) {
      ParseMpcTag(block.data(), info.tag);
      info.hasTag = true;
      info.streamEnd = *at;
    }
  }
  ApeTagRead ape = ReadApeTag(source, diagnostics);
  info.apeTagDamaged = ape.damaged;
  // An APEv2 tag that would start inside the stream's 12 header bytes is ignored, though
  // apeTagDamaged has been recorded by then.
  if (ape.tag && ape.tag->place.start >= info.streamStart + static_cast<std::int64_t>(kMpcHeaderBytes)) {
    // With both tags present, streamEnd moves further back, from the start of the ID3v1 tag to
    // that of the APEv2 tag.
    info.streamEnd = ape.tag->place.start;
    // A tag that ends the file has no ID3v1 tag after it: "TAG" 128 bytes
    // before the end is then some item's bytes.
    if (ape.tag->place.end == length) {
      info.hasTag = false;
      info.tag = MpcTagFields{};
    }
    info.apeTag = std::move(ape.tag);
  }
  // Starts after the 4 bytes of "MPCK" and needs the final streamEnd as its limit. The result is
  // not checked here, since AcceptMpcStream tests hasStreamHeader.
  if (info.header.sv8) ReadSv8Stream(source, info.streamStart + 4, info.streamEnd, info.sv8, diagnostics);
  ComputeMpcStreamInfo(info);
  return true;
}

// Applies no acceptance test: a stream that OpenMpcStream would refuse still gives 0 here.
int ReadMpcStreamInfo(const Path& path, MpcStreamInfo& info) {
  info = MpcStreamInfo{};
  auto file = File::Open(path, File::Access::Read);
  Diagnostics diagnostics;
  if (!file) NoteThreadReadError(errno);  // a read of the file that failed
  if (!file || !ReadMpcStreamInfo(*file, info, diagnostics)) return -1;
  return 0;
}

// Refuses version 8 outright, because the header alone can't show what its packets hold; the
// MpcStreamInfo overload decides that case.
bool AcceptMpcStream(const MpcHeaderInfo& header) {
  if (header.intensityStereo || header.sv8) return false;
  // ParseMpcHeader uses this layout for version bytes of 7 and above, so the higher ones are
  // turned away here.
  if (header.mpPlusLayout) return header.streamVersion == 7;
  return header.headerBitrate == 0 && header.blockSize == 1 && header.streamVersion >= 4 &&
         header.streamVersion <= 6;
}

bool AcceptMpcStream(const MpcStreamInfo& info) {
  if (info.header.sv8) {
    // The magic alone sets header.streamVersion to 8, so the version in sv8 is tested instead.
    return info.sv8.hasStreamHeader && info.sv8.streamVersion == 8 && info.sv8.frequency > 0;
  }
  return AcceptMpcStream(info.header);
}

// On a refusal info stays filled and a note is added; -1 alone doesn't tell a refused stream from
// an unknown file length.
int OpenMpcStream(const ByteSource& source, MpcStreamInfo& info, Diagnostics& diagnostics) {
  if (!ReadMpcStreamInfo(source, info, diagnostics)) return -1;
  if (!AcceptMpcStream(info)) {
    diagnostics.Note("mpc-not-taken", info.streamStart, [&] {
      if (info.header.sv8) return std::string("the SV8 stream header is missing or names no sampling frequency");
      return "no Musepack stream of version 4 to 7 without intensity stereo (version " +
             std::to_string(info.header.streamVersion) + ")";
    });
    return -1;
  }
  return 0;
}

int OpenMpcStream(const Path& path, MpcStreamInfo& info) {
  auto file = File::Open(path, File::Access::Read);
  Diagnostics diagnostics;
  if (!file) {
    NoteThreadReadError(errno);  // a read of the file that failed
    return -1;
  }
  return OpenMpcStream(*file, info, diagnostics);
}

// The trailing blank is the separator in MpcFormatString, which appends the frequency directly
// after the name.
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
