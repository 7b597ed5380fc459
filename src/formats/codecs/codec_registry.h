// The audio codecs the component knows: for each wave format tag it can
// decode, the PCM format it decodes to, how many bytes N source bytes decode
// to, which driver serves it, and the names a codec gives its formats. Nothing
// is decoded: the sizes follow from the formats' block structure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace audioinfo {

inline constexpr std::size_t kWaveFormatHeaderSize = 18;
inline constexpr std::size_t kWaveFormatMaxExtra = 162;
inline constexpr std::size_t kWaveFormatRecordSize = kWaveFormatHeaderSize + kWaveFormatMaxExtra;

inline constexpr std::uint16_t kWaveFormatPcm = 0x0001;
inline constexpr std::uint16_t kWaveFormatAdpcm = 0x0002;
inline constexpr std::uint16_t kWaveFormatIeeeFloat = 0x0003;
inline constexpr std::uint16_t kWaveFormatALaw = 0x0006;
inline constexpr std::uint16_t kWaveFormatMuLaw = 0x0007;
inline constexpr std::uint16_t kWaveFormatImaAdpcm = 0x0011;
inline constexpr std::uint16_t kWaveFormatGsm610 = 0x0031;
inline constexpr std::uint16_t kWaveFormatMpeg = 0x0050;
inline constexpr std::uint16_t kWaveFormatMpegLayer3 = 0x0055;
inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

// The 18-byte header of a wave-format record, little-endian in files.
struct WaveFormatEx {
  std::uint16_t wFormatTag = 0;
  std::uint16_t nChannels = 0;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t wBitsPerSample = 0;
  std::uint16_t cbSize = 0;
};

// A stored format: the header and room for 162 extra bytes. cbSize never
// counts more extra bytes than the record holds.
struct WaveFormatRecord {
  WaveFormatEx header;
  std::array<std::uint8_t, kWaveFormatMaxExtra> extra{};

  // Takes up to 180 bytes of a stored format; missing header bytes are zero,
  // and cbSize is cut to the extra bytes present (at most 162).
  static WaveFormatRecord FromBytes(const std::uint8_t* bytes, std::size_t count);
  // The record's size as the codecs are given it: 16 for PCM, else 18 + cbSize.
  std::size_t FormatSize() const;
};

// Which codec serves a conversion. 0 is none.
enum class CodecDriverId : std::uint32_t {
  None = 0,
  PcmConverter = 1,  // PCM, IEEE float and the extensible forms of PCM, float and G.711
  G711 = 2,          // A-law and mu-law
  Adpcm = 3,
  ImaAdpcm = 4,
  Gsm610 = 5,
  MpegAudio = 6,     // MPEG Layer 1 and 2
  MpegLayer3 = 7,
};

inline constexpr std::size_t kMaxFormatTagName = 47;
inline constexpr std::size_t kMaxFormatDetails = 127;

// The largest format record any codec uses.
std::size_t MaxCodecFormatSize();

// The PCM format a stored format decodes to; none when no codec decodes it.
std::optional<WaveFormatEx> SuggestDecodedFormat(const WaveFormatRecord& format);

// An open conversion from a stored format to a PCM format.
class CodecConversion {
 public:
  // None when no codec converts the one into the other.
  static std::optional<CodecConversion> Open(const WaveFormatRecord& source, const WaveFormatEx& destination);

  // Bytes of PCM that sourceBytes of stored audio decode to: exact where the
  // block structure tells, estimated from the byte rate otherwise.
  std::uint64_t DestinationSize(std::uint64_t sourceBytes) const;
  // False when DestinationSize is estimated from the byte rate (MPEG): a
  // length the file declares is then the better count.
  bool SizeIsExact() const;
  CodecDriverId driver() const { return driver_; }

 private:
  CodecConversion(const WaveFormatRecord& source, const WaveFormatEx& destination, CodecDriverId driver)
      : source_(source), destination_(destination), driver_(driver) {}

  WaveFormatRecord source_;
  WaveFormatEx destination_;
  CodecDriverId driver_;
};

// The driver's name for a format tag (at most 47 characters); none when the
// driver does not serve the tag.
std::optional<std::string> CodecFormatTagName(CodecDriverId driver, std::uint16_t formatTag);

// The driver's description of a format (at most 127 characters), given the
// record and its size; none when the driver does not serve it.
std::optional<std::string> CodecFormatDetails(CodecDriverId driver, const WaveFormatRecord& format,
                                              std::size_t formatSize);

}  // namespace audioinfo
