// The WAV probe and the wave-format description.
#include <gtest/gtest.h>

#include "audioinfo/audio_information.h"
#include "formats/riff/wave_format_description.h"
#include "formats/riff/wave_probe.h"
#include "platform/byte_source.h"
#include "support/byte_builder.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

// The probe answers 1 for a RIFF of form WAVE at the top level, 0 when there is none and -2 when
// reading fails.
TEST(WaveProbe, FindsTopLevelRiffWave) {
  struct Case {
    const char* name;
    Bytes bytes;
    int expected;
  };
  // The walk goes on past other chunks and other RIFF forms, but a first chunk whose size runs far
  // beyond the file ends it with 0. Sizes of 0 or 0xFFFFFFFF in the WAVE header itself do not
  // count against it.
  const Case cases[] = {
      {"plain", PcmWave(1, 8000, 8, 10), 1},
      {"after a chunk", Concat({Chunk("JUNK", Bytes(7, 0)), PcmWave(1, 8000, 8, 10)}), 1},
      {"after another RIFF", Concat({Riff("AVI ", {}), Riff("WAVE", {})}), 1},
      {"avi", Riff("AVI ", {Chunk("strh", Bytes(4, 0))}), 0},
      {"text", ByteBuilder().Text("hello world, no riff here").Build(), 0},
      {"huge chunk first", ByteBuilder().Text("JUNK").U32LE(0xFFFFFFFFu).Build(), 0},
      {"streamed, size 0", ByteBuilder().Text("RIFF").U32LE(0).Text("WAVE").Build(), 1},
      {"RF64", ByteBuilder().Text("RF64").U32LE(0xFFFFFFFFu).Text("WAVE").Build(), 1},
      {"BW64", ByteBuilder().Text("BW64").U32LE(0xFFFFFFFFu).Text("WAVE").Build(), 1},
      {"empty", Bytes{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteSource source(c.bytes);
    EXPECT_EQ(ProbeWaveFile(source), c.expected);
  }
  const Bytes wave = PcmWave(1, 8000, 8, 10);
  MemoryByteSource inner(wave);
  // With no reads allowed, the first one fails. The bytes behind it are a good WAV, so -2 can only
  // come from the failure.
  FailingByteSource failing(inner, 0);
  EXPECT_EQ(ProbeWaveFile(failing), -2);
}

// The content decides, not the extension: WAV bytes named x.mp3 are accepted.
TEST(WaveProbe, ObjectAnswersForWavesUnderAnyName) {
  TempDir dir;
  std::string path = dir.File("x.mp3");
  WriteBytes(path, PcmWave(2, 44100, 16, 400));
  AudioInformation2 o;
  VariantBool result = 0;
  EXPECT_EQ(o.IsWAVFile(HostName(path), result), S_OK);
  EXPECT_EQ(result, kTrue);
  EXPECT_EQ(o.IsAudioFile(HostName(path), result), S_OK);
  EXPECT_EQ(result, kTrue);
  // Nothing was written as y.wav. The call succeeds all the same and must replace the kTrue left
  // by the call before.
  EXPECT_EQ(o.IsInfoSupported(HostName(dir.File("y.wav")), result), S_OK);
  EXPECT_EQ(result, kFalse);
}

TEST(DescribeWaveFormat, JoinsTagNameAndDetailsOrLeavesTheText) {
  Bytes pcmBytes = WaveFormat(1, 2, 44100, 176400, 4, 16, 0);
  WaveFormatRecord pcm = WaveFormatRecord::FromBytes(pcmBytes.data(), pcmBytes.size());
  AudioState state;
  DescribeWaveFormat(state, CodecDriverId::PcmConverter, pcm);
  EXPECT_EQ(state.FormatText(), "PCM 44,100 kHz, 16 Bit, Stereo");
  state.SetFormatString("kept");
  // A driver that doesn't fit the record's PCM tag, or no driver at all, leaves the earlier
  // description in place.
  DescribeWaveFormat(state, CodecDriverId::G711, pcm);
  DescribeWaveFormat(state, CodecDriverId::None, pcm);
  EXPECT_EQ(state.FormatText(), "kept");
}

}  // namespace
}  // namespace audioinfo::test
