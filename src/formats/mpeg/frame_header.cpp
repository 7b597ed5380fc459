/*
 * Unpacks a header word field by field, but leaves the verdict on it to the length lookup that the
 * frame loops also use, so both judge a word alike.
 */
#include "formats/mpeg/frame_header.h"

#include "platform/bytes.h"

namespace audioinfo {

MpegFrameHeader DecodeMpegHeader(const unsigned char bytes[4]) {
  // Most positions a search looks at are no header at all.
  if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return MpegFrameHeader{};
  return DecodeMpegWord(LoadBe32(bytes));
}

MpegFrameHeader DecodeMpegWord(std::uint32_t word) {
  if ((word & 0xFFE00000u) != 0xFFE00000u) return MpegFrameHeader{};
  MpegFrameHeader h;
  const unsigned layerBits = (word >> 17) & 3;
  const unsigned rateIndex = (word >> 12) & 15;
  const unsigned sampleIndex = (word >> 10) & 3;
  const unsigned mode = (word >> 6) & 3;
  h.version = mpeg_words::VersionOfBits((word >> 19) & 3);
  h.layer = 4 - static_cast<int>(layerBits);
  // The fields around this are filled even when it is false: a word with rate index 0 is not
  // valid, yet still gets its sampling rate.
  h.valid = MpegWordFrameLength(word) != 0;
  // Version 0 would index row -1, and sampling index 3 a column the table lacks.
  if (h.version != 0 && sampleIndex != 3) h.sampleRate = mpeg_words::kSampleRates[h.version - 1][sampleIndex];
  if (layerBits != 0) {
    if (h.version == 1) h.bitrate = mpeg_words::kRates1[h.layer - 1][rateIndex];
    else if (h.version != 0) h.bitrate = mpeg_words::kRates2[h.layer == 1 ? 0 : 1][rateIndex];
  }
  h.padding = static_cast<int>((word >> 9) & 1);
  h.channelMode = mode == 0 ? 2 : mode == 1 ? 3 : mode == 2 ? 2 : 1;
  h.protectedByCrc = ((word >> 16) & 1) == 0;
  return h;
}

int MpegPaddedFrameLength(const MpegFrameHeader& header) {
  int length = MpegFrameLength(header.bitrate, header.sampleRate, header.version, header.layer);
  // MPEG-1 Layer III at 128 kbit/s and 44100 Hz: 144000 x 128 / 44100 gives 417, or 418 with
  // padding.
  return length + header.padding * (header.layer == 1 ? 4 : 1);
}

int MpegSamplesPerFrame(int version, int layer) {
  if (layer == 1) return 384;
  if (layer == 3 && version > 1) return 576;
  return 1152;
}

}  // namespace audioinfo
