// WAV files beyond what 32-bit properties hold: a 5 GiB RF64 file and a
// plain WAV just under 4 GiB. The files are sparse, so they cost no disk and
// the audio is never read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "audioinfo/audio_information.h"
#include "support/byte_builder.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

// Typed as 64-bit so that products such as 5 * kGiB are computed in 64 bits; in a 32-bit int they
// would overflow.
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// Writes the header and makes the file length bytes long; the rest reads as zeros.
void PutSparse(const std::string& path, const Bytes& header, std::int64_t length) {
  // O_TRUNC matters because a test may reuse one name: no bytes of an earlier file can remain
  // behind the new header.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
  // Extends the file without writing the audio. The length must be at least the header's size, or
  // the header itself would be cut.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
  ::close(fd);
}

// Stereo at 16 bits gives a block of 4 bytes and, at 44,100 Hz, a byte rate of 176,400. The
// finished chunk is 24 bytes long, which the header sizes below rely on.
Bytes Format(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  const auto align = static_cast<std::uint16_t>(channels * bits / 8);
  return Chunk("fmt ", WaveFormat(1, channels, rate, rate * align, align, bits));
}

// RF64: "ds64" carries the sizes; the 32-bit fields say 0xFFFFFFFF.
Bytes Rf64Header(const Bytes& fmt, std::int64_t fileLength) {
  // RIFF header 12, "ds64" 8 + 28, "fmt " 24 and the "data" header 8 make 80 bytes, the 80 that
  // the expected values in the test subtract.
  const auto headerSize = static_cast<std::int64_t>(12 + 8 + 28 + fmt.size() + 8);
  ByteBuilder ds64;
  // The RIFF size leaves out its own first 8 bytes, and the data size is all that follows the
  // header. The sample count and the table length are 0, which completes the 28 bytes.
  ds64.U64LE(static_cast<std::uint64_t>(fileLength - 8)).U64LE(static_cast<std::uint64_t>(fileLength - headerSize))
      .U64LE(0).U32LE(0);
  return ByteBuilder().Text("RF64").U32LE(0xFFFFFFFFu).Text("WAVE").Bytes(Chunk("ds64", ds64.Build())).Bytes(fmt)
      .Text("data").U32LE(0xFFFFFFFFu).Build();
}

// Here the header is 12 + 24 + 8 = 44 bytes. Both sizes are narrowed to 32 bits, so the file must
// stay below 4 GiB.
Bytes PlainHeader(const Bytes& fmt, std::int64_t fileLength) {
  const auto headerSize = static_cast<std::int64_t>(12 + fmt.size() + 8);
  return ByteBuilder().Text("RIFF").U32LE(static_cast<std::uint32_t>(fileLength - 8)).Text("WAVE").Bytes(fmt)
      .Text("data").U32LE(static_cast<std::uint32_t>(fileLength - headerSize)).Build();
}

struct LargeCase {
  const char* name;
  bool rf64;
  Bytes fmt;
  std::int64_t length;
  std::int32_t samples;  // saturated at 2^31 - 1 where the count does not fit
  // Milliseconds, worked out from the full count even where samples is saturated.
  std::int32_t duration;
};

// For 5 GiB of 16-bit stereo, (5,368,709,120 - 80) / 4 is 1,342,177,260 samples, which still fits.
// Adding half the rate before dividing rounds to the nearest millisecond: 30,434,859, where plain
// division would give 30,434,858. In 8-bit mono the count saturates, but the duration is still the
// true 671,088,630 ms.
TEST(WaveLargeFiles, ReadWithoutWrapAround) {
  const Bytes stereo16 = Format(2, 44100, 16);
  const Bytes mono8 = Format(1, 8000, 8);
  const std::int64_t fiveGiB = 5 * kGiB;
  const std::int64_t under4GiB = 4 * kGiB - 64;
  const LargeCase cases[] = {
      {"RF64, 5 GiB of 16-bit stereo", true, stereo16, fiveGiB,
       static_cast<std::int32_t>((fiveGiB - 80) / 4), static_cast<std::int32_t>(((fiveGiB - 80) / 4 * 1000 + 22050) / 44100)},
      {"RF64, 5 GiB of 8-bit mono", true, mono8, fiveGiB, 0x7FFFFFFF,
       static_cast<std::int32_t>(((fiveGiB - 80) * 1000 + 4000) / 8000)},
      {"plain, under 4 GiB of 8-bit mono", false, mono8, under4GiB, 0x7FFFFFFF,
       static_cast<std::int32_t>(((under4GiB - 44) * 1000 + 4000) / 8000)},
      {"plain, under 4 GiB of 16-bit stereo", false, stereo16, under4GiB,
       static_cast<std::int32_t>((under4GiB - 44) / 4), static_cast<std::int32_t>(((under4GiB - 44) / 4 * 1000 + 22050) / 44100)},
  };
  TempDir dir;
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("large.wav");
    PutSparse(path, c.rf64 ? Rf64Header(c.fmt, c.length) : PlainHeader(c.fmt, c.length), c.length);
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    ASSERT_EQ(o.Type(), FileTypeWav);
    // Saturated in all four cases, since even the plain files are longer than 2^31 - 1 bytes.
    EXPECT_EQ(o.Size(), 0x7FFFFFFF);
    EXPECT_EQ(o.Samples(), c.samples);
    EXPECT_EQ(o.Duration(), c.duration);
    ::unlink(path.c_str());
  }
}

// A title saved into a file whose real sizes only "ds64" can hold must read back, and the sample
// count must survive the save.
TEST(WaveLargeFiles, SavesAfterFiveGibibytesOfAudio) {
  TempDir dir;
  const std::string path = dir.File("large.wav");
  const Bytes fmt = Format(2, 44100, 16);
  const std::int64_t length = 5 * kGiB;
  PutSparse(path, Rf64Header(fmt, length), length);
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  const std::int32_t samples = o.Samples();
  o.put_infoTitle(u"Five");
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  AudioInformation2 r;
  ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(r.infoTitle(), u"Five");
  EXPECT_EQ(r.Samples(), samples);
}

TEST(WaveLargeFiles, APlainRiffThatWouldPassFourGibibytesIsNotSaved) {
  TempDir dir;
  const std::string path = dir.File("large.wav");
  const Bytes fmt = Format(1, 8000, 8);
  // The RIFF size field already says 4,294,967,272, which leaves 23 before the 32-bit maximum. The
  // title below has 27 characters, so it can't fit in any encoding of at least one byte each.
  const std::int64_t length = 4 * kGiB - 16;
  PutSparse(path, PlainHeader(fmt, length), length);
  AudioInformation2 o;
  // Switched on before the calls, as the refusal is looked up in the findings afterwards.
  o.put_DiagnosticsEnabled(true);
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  o.put_infoTitle(u"a title that no longer fits");
  // A refused save still returns S_OK. What tells it apart is a finding whose message contains "32
  // bits", so rewording that message breaks this test.
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  bool refused = false;
  for (const Finding& f : o.Findings()) refused = refused || f.message.find("32 bits") != std::string::npos;
  EXPECT_TRUE(refused);
  AudioInformation2 r;
  ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
  // The title never reached the file, and the file still reads as a WAV.
  EXPECT_EQ(r.infoTitle(), u"");
}

}  // namespace
}  // namespace audioinfo::test
