// The codec registry: decoded formats, decoded lengths, drivers and names.
#include <gtest/gtest.h>

#include "formats/codecs/codec_registry.h"
#include "support/byte_builder.h"
#include "support/riff_builder.h"

namespace audioinfo::test {
namespace {

// Builds the record the way a file would supply it: WaveFormat writes the fixed fields with the
// length of extra as its last argument, extra follows, and FromBytes parses the whole. With no
// extra the length is 0.
WaveFormatRecord Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t avg,
                        std::uint16_t align, std::uint16_t bits, const Bytes& extra = {}) {
  Bytes bytes = WaveFormat(tag, channels, rate, avg, align, bits, static_cast<int>(extra.size()));
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  return WaveFormatRecord::FromBytes(bytes.data(), bytes.size());
}

// Makes the 22 bytes that follow an extensible header: 2 for the valid bits, 4 for the channel
// mask, 2 for the sub-format tag and 14 that complete the 16-byte sub-format. The mask stays 3
// whatever the channel count, so the six-channel case carries it too.
Bytes Extensible(std::uint16_t validBits, std::uint16_t subTag) {
  return ByteBuilder()
      .U16LE(validBits)
      .U32LE(3)
      .U16LE(subTag)
      .Bytes({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
      .Build();
}

// One row gives a source format and what the registry must answer for it. A row is checked by
// decoding the format, opening a conversion and sizing it, then asking for both texts.
struct Case {
  const char* what;
  WaveFormatRecord format;
  // May end in a part block or part frame; the rows show which formats round it away and which
  // still decode it.
  std::uint64_t sourceBytes;
  std::uint16_t decodedBits;
  // Counts sample frames, one sample per channel, and not bytes, so it does not depend on the
  // decoded width.
  std::uint64_t frames;
  CodecDriverId driver;
  const char* name;
  const char* details;
};

TEST(CodecRegistry, DecodesEveryListedFormat) {
  // Lengths follow from the block size or the byte rate. A-law at 2 bytes a frame turns 1001 bytes
  // into 500 frames and drops the odd byte. Ten 65-byte GSM blocks of 320 samples give 3200, and
  // the 64 bytes left over give none. MP3 at 16000 bytes a second makes 160000 bytes last 10
  // seconds, so 441000 frames. IMA stereo without extra bytes derives its count from the block:
  // (2048 - 8) * 2 / 2 + 1 = 2041.
  const Case cases[] = {
      {"pcm", Format(1, 2, 44100, 176400, 4, 16), 1764000, 16, 441000, CodecDriverId::PcmConverter, "PCM",
       "44,100 kHz, 16 Bit, Stereo"},
      {"pcm u8", Format(1, 1, 8000, 8000, 1, 8), 8001, 8, 8001, CodecDriverId::PcmConverter, "PCM",
       "8,000 kHz, 8 Bit, Mono"},
      {"float", Format(3, 2, 48000, 384000, 8, 32), 800, 32, 100, CodecDriverId::PcmConverter, "IEEE Float",
       "48,000 kHz, 32 Bit, Stereo"},
      {"double", Format(3, 1, 48000, 384000, 8, 64), 800, 32, 100, CodecDriverId::PcmConverter, "IEEE Float",
       "48,000 kHz, 64 Bit, Mono"},
      {"alaw", Format(6, 2, 8000, 16000, 2, 8), 1001, 16, 500, CodecDriverId::G711, "CCITT A-Law",
       "8,000 kHz, 8 Bit, Stereo"},
      {"mulaw", Format(7, 1, 8000, 8000, 1, 8), 1001, 16, 1001, CodecDriverId::G711, "CCITT u-Law",
       "8,000 kHz, 8 Bit, Mono"},
      // 1024-byte stereo blocks: (1024 - 14) * 2 / 2 + 2 = 1012 samples; a 14-byte part block gives 2.
      {"ms adpcm", Format(2, 2, 44100, 44359, 1024, 4, ByteBuilder().U16LE(1012).U16LE(7).Zeros(28).Build()),
       2 * 1024 + 14, 16, 2 * 1012 + 2, CodecDriverId::Adpcm, "ADPCM", "44,100 kHz, 4 Bit, Stereo"},
      // 512-byte mono blocks hold 1017 samples; a 12-byte part block holds 1 + 16.
      {"ima", Format(0x11, 1, 22050, 11100, 512, 4, ByteBuilder().U16LE(1017).Build()), 3 * 512 + 12, 16,
       3 * 1017 + 17, CodecDriverId::ImaAdpcm, "IMA ADPCM", "22,050 kHz, 4 Bit, Mono"},
      {"ima without extra", Format(0x11, 2, 44100, 44100, 2048, 4), 2048, 16, 2041, CodecDriverId::ImaAdpcm,
       "IMA ADPCM", "44,100 kHz, 4 Bit, Stereo"},
      {"gsm", Format(0x31, 1, 8000, 1625, 65, 0, ByteBuilder().U16LE(320).Build()), 65 * 10 + 64, 16, 3200,
       CodecDriverId::Gsm610, "GSM 6.10", "8,000 kHz, Mono"},
      {"mp3", Format(0x55, 2, 44100, 16000, 1, 0, Bytes(12, 0)), 160000, 16, 441000, CodecDriverId::MpegLayer3,
       "MPEG Layer-3", "128 kBit/s, 44,100 kHz, Stereo"},
      {"mp2", Format(0x50, 2, 48000, 24000, 1, 0, ByteBuilder().U16LE(2).Zeros(20).Build()), 24000, 16, 48000,
       CodecDriverId::MpegAudio, "MPEG Layer 1/2", "Layer 2, 192 kBit/s, 48,000 kHz, Stereo"},
      {"extensible pcm", Format(0xFFFE, 2, 48000, 288000, 6, 24, Extensible(24, 1)), 600, 24, 100,
       CodecDriverId::PcmConverter, "Extensible", "48,000 kHz, 24 Bit, Stereo, PCM"},
      {"extensible float", Format(0xFFFE, 6, 48000, 1152000, 24, 32, Extensible(32, 3)), 240, 32, 10,
       CodecDriverId::PcmConverter, "Extensible", "48,000 kHz, 32 Bit, 6 Channels, IEEE Float"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<WaveFormatEx> decoded = SuggestDecodedFormat(c.format);
    // A fatal check, since the lines below dereference the result; a failure here also ends the
    // rows that follow.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->wFormatTag, kWaveFormatPcm);
    EXPECT_EQ(decoded->nChannels, c.format.header.nChannels);
    EXPECT_EQ(decoded->nSamplesPerSec, c.format.header.nSamplesPerSec);
    EXPECT_EQ(decoded->wBitsPerSample, c.decodedBits);
    // Bits are rounded up to whole bytes: 24 bits stereo is 2 * (31 / 8) = 6 bytes a frame.
    EXPECT_EQ(decoded->nBlockAlign, decoded->nChannels * ((c.decodedBits + 7) / 8));
    // The target is the suggested format unaltered, because Open refuses one that differs from it.
    std::optional<CodecConversion> conversion = CodecConversion::Open(c.format, *decoded);
    ASSERT_TRUE(conversion);
    EXPECT_EQ(conversion->driver(), c.driver);
    // Dividing by the decoded alignment turns bytes back into frames: the 64-bit float row shrinks
    // 800 bytes to 400 and still counts 100 frames.
    EXPECT_EQ(conversion->DestinationSize(c.sourceBytes) / decoded->nBlockAlign, c.frames);
    // The name goes by the outer tag, so extensible PCM is "Extensible" even though the PCM driver
    // handles it; the inner format appears only in the details.
    EXPECT_EQ(CodecFormatTagName(c.driver, c.format.header.wFormatTag), c.name);
    EXPECT_EQ(CodecFormatDetails(c.driver, c.format, c.format.FormatSize()), c.details);
  }
}

// Each record must be refused by both entry points, so that a caller who skips the suggestion and
// opens directly gets no conversion either.
TEST(CodecRegistry, RefusesFormatsItCannotDecode) {
  // The numbers behind two rows: a stereo IMA block needs 4 header bytes per channel, so 8 do not
  // fit in 4; and 65535 channels of 16 bits need 131070 bytes a frame, more than a 16-bit
  // alignment field holds.
  const WaveFormatRecord cases[] = {
      Format(0x1234, 2, 44100, 176400, 4, 16),                 // unknown tag
      Format(0, 0, 0, 0, 0, 0),                                // no "fmt " at all
      Format(2, 2, 44100, 44359, 0, 4),                        // no block alignment
      Format(0x11, 1, 8000, 4000, 0, 4),
      Format(0x11, 2, 8000, 4000, 4, 4),                       // block smaller than its header
      Format(0x31, 2, 8000, 1625, 65, 0),                      // GSM is mono
      Format(0x50, 0, 44100, 16000, 1, 0),                     // no channels
      Format(6, 1, 8000, 8000, 1, 16),                         // G.711 is 8 bits
      Format(3, 1, 8000, 8000, 1, 24),                         // no 24-bit float
      Format(0xFFFE, 2, 48000, 288000, 6, 24),                 // extensible without its extra bytes
      Format(0xFFFE, 2, 48000, 288000, 6, 24, Extensible(24, 0x55)),
      Format(0x11, 65535, 8000, 4000, 65535, 4),               // decoded block alignment overflows
  };
  for (const WaveFormatRecord& f : cases) {
    // Prints the tag in decimal, 17 for 0x11. Some tags occur in several rows, so the trace
    // narrows a failure down without always singling out the row.
    SCOPED_TRACE(f.header.wFormatTag);
    EXPECT_FALSE(SuggestDecodedFormat(f));
    // The target is consistent PCM, 8000 frames of 2 bytes making 16000 a second. The mono 8000 Hz
    // rows match its rate and channels, so their refusal has to come from the source format.
    EXPECT_FALSE(CodecConversion::Open(f, WaveFormatEx{1, 1, 8000, 16000, 2, 16, 0}));
  }
}

// The decoded form needs only the rate and channels, but the decoded length is source bytes
// divided by the byte rate. With a byte rate of 0 there is no such ratio, so Open must refuse.
TEST(CodecRegistry, MpegWithoutByteRateDecodesButCannotBeSized) {
  for (std::uint16_t tag : {kWaveFormatMpeg, kWaveFormatMpegLayer3}) {
    WaveFormatRecord f = Format(tag, 2, 44100, 0, 1152, 0, Bytes(12, 0));
    std::optional<WaveFormatEx> decoded = SuggestDecodedFormat(f);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(CodecConversion::Open(f, *decoded));
  }
}

TEST(CodecRegistry, PcmWithoutBlockAlignOpensNoConversion) {
  WaveFormatRecord f = Format(1, 2, 44100, 176400, 0, 16);
  // Source and target are identical here, which leaves the zero block alignment as the reason to
  // refuse.
  WaveFormatEx copy = f.header;
  EXPECT_FALSE(CodecConversion::Open(f, copy));
}

TEST(CodecRegistry, ConvertsOnlyToItsOwnPcmForm) {
  WaveFormatRecord f = Format(0x11, 1, 22050, 11100, 512, 4);
  // Dereferenced without a check, so f has to stay a format that SuggestDecodedFormat accepts.
  WaveFormatEx pcm = *SuggestDecodedFormat(f);
  WaveFormatEx other = pcm;
  // Only the rate changes, from 22050; one differing field is enough for a refusal, as no
  // resampling is offered.
  other.nSamplesPerSec = 44100;
  EXPECT_TRUE(CodecConversion::Open(f, pcm));
  EXPECT_FALSE(CodecConversion::Open(f, other));
}

TEST(CodecRegistry, NamesStayWithinTheirLimits) {
  // The largest field values give the longest numbers in the text. The rate is printed in kHz with
  // the last three digits after the comma, so 4294967295 becomes 4294967,295.
  WaveFormatRecord f = Format(1, 65535, 4294967295u, 4294967295u, 65535, 32);
  auto details = CodecFormatDetails(CodecDriverId::PcmConverter, f, 16);
  ASSERT_TRUE(details);
  EXPECT_LE(details->size(), kMaxFormatDetails);
  EXPECT_EQ(*details, "4294967,295 kHz, 32 Bit, 65535 Channels");
  WaveFormatRecord mp3 = Format(0x55, 2, 4294967295u, 4294967295u, 1, 0);
  auto mp3Details = CodecFormatDetails(CodecDriverId::MpegLayer3, mp3, mp3.FormatSize());
  ASSERT_TRUE(mp3Details);
  EXPECT_LE(mp3Details->size(), kMaxFormatDetails);
  for (std::uint16_t tag : {1, 2, 3, 6, 7, 0x11, 0x31, 0x50, 0x55, 0xFFFE}) {
    // Tries every tag with driver values 1 to 7. Pairs that do not belong together give no name
    // and are passed over.
    for (auto driver = 1u; driver <= 7; ++driver) {
      auto name = CodecFormatTagName(static_cast<CodecDriverId>(driver), tag);
      if (name) {
        EXPECT_LE(name->size(), kMaxFormatTagName);
      }
    }
  }
}

TEST(CodecRegistry, DriversNameOnlyTheirOwnFormats) {
  EXPECT_FALSE(CodecFormatTagName(CodecDriverId::G711, kWaveFormatPcm));
  EXPECT_FALSE(CodecFormatTagName(CodecDriverId::None, kWaveFormatPcm));
  WaveFormatRecord pcm = Format(1, 2, 44100, 176400, 4, 16);
  // 16 is the right size for a PCM record, so the refusal is due to the driver alone.
  EXPECT_FALSE(CodecFormatDetails(CodecDriverId::Adpcm, pcm, 16));
  // PCM is described from its 16-byte record, the others from 18 + cbSize.
  EXPECT_FALSE(CodecFormatDetails(CodecDriverId::PcmConverter, pcm, 18));
}

TEST(CodecRegistry, EstimatesDoNotOverflow) {
  // Two channels of 16 bits at this rate need 4294967295 * 4 bytes a second.
  WaveFormatRecord f = Format(0x55, 2, 4294967295u, 1, 1, 0);
  std::optional<WaveFormatEx> decoded = SuggestDecodedFormat(f);
  EXPECT_FALSE(decoded);  // its byte rate leaves 32 bits
  // At one byte a second every source byte stands for 96000 frames, while the decoded rate of
  // 192000 bytes a second still fits its field.
  WaveFormatRecord g = Format(0x55, 1, 96000, 1, 1, 0);
  decoded = SuggestDecodedFormat(g);
  ASSERT_TRUE(decoded);
  auto conversion = CodecConversion::Open(g, *decoded);
  ASSERT_TRUE(conversion);
  // Halving undoes the 2-byte mono frame. The product needs more than 32 bits but fits in 64, so
  // it must come out exact.
  EXPECT_EQ(conversion->DestinationSize(0xFFFFFFFFull) / 2, 0xFFFFFFFFull * 96000);
  // Here the product would pass 64 bits, and the size stops at the largest value instead of
  // wrapping round to a small one.
  EXPECT_EQ(conversion->DestinationSize(~0ull), ~0ull);
}

TEST(WaveFormatRecord, CbSizeCountsOnlyTheBytesPresent) {
  Bytes bytes = WaveFormat(0x11, 1, 8000, 4000, 256, 4, 0xFFFF);
  bytes.resize(bytes.size() + 400, 0xAB);
  // The header claims 65535 extra bytes and 400 are there, yet 162 are counted: the record also
  // has an upper limit of its own.
  EXPECT_EQ(WaveFormatRecord::FromBytes(bytes.data(), bytes.size()).header.cbSize, 162);
  // 20 bytes less the 18 of the header leave 2; with 16 bytes the size field itself is absent and
  // counts as 0.
  EXPECT_EQ(WaveFormatRecord::FromBytes(bytes.data(), 20).header.cbSize, 2);
  EXPECT_EQ(WaveFormatRecord::FromBytes(bytes.data(), 16).header.cbSize, 0);
  // Three bytes hold the tag and the low byte of the channel count. What is absent reads as zero,
  // so the count is still 1 and the rate 0.
  WaveFormatRecord tiny = WaveFormatRecord::FromBytes(bytes.data(), 3);
  EXPECT_EQ(tiny.header.wFormatTag, 0x11);
  EXPECT_EQ(tiny.header.nChannels, 1);
  EXPECT_EQ(tiny.header.nSamplesPerSec, 0u);
}

}  // namespace
}  // namespace audioinfo::test
