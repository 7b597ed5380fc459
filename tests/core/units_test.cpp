// Bit rate and length in one unit for every type, whatever unit the format's
// own Bitrate and Samples use.
#include <gtest/gtest.h>

#include <string>

#include "audioinfo/audio_information.h"
#include "core/format_registry.h"
#include "core/units.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// A bit rate unit must scale to more than zero, while zero samples per frame is accepted; the
// message gives the row and its unit.
TEST(Units, EveryFormatRowNamesUnitsThatConvert) {
  for (const FormatRow* row : FormatRows()) {
    EXPECT_GT(BitsPerSecondScale(row->bitrateUnit), 0) << row->name << ": " << row->bitrateUnit;
    EXPECT_GE(SamplesPerFrame(row->samplesUnit), 0) << row->name << ": " << row->samplesUnit;
  }
}

// The expected seconds are exact to the sixth decimal: EXPECT_DOUBLE_EQ allows only a few units in
// the last place, so 6.0342857 would not pass for 6.034286.
TEST(Units, BitsPerSecondAndSecondsForEveryType) {
  struct Case {
    const char* sample;
    std::int64_t bitsPerSecond;
    double seconds;
  } cases[] = {
      {"basic-tone.wav", 128000, 1.0},
      {"mpeg1-layer3-cbr128.mp3", 128000, 6.034286},
      {"vorbis-mono.ogg", 24000, 2.0},
      {"sv7-silence.mpc", 1000, 52.244898},
      {"pcm-audio.avi", 352800, 1.0},
      {"tone-ffmpeg.wma", 32000, 2.041995},
  };
  // Each sample gets a fresh object, so nothing read from the one before can carry over. WMA is
  // enabled before the read because the table holds a .wma file.
  for (const Case& c : cases) {
    AudioInformation2 o;
    o.put_WmaFormatEnabled(1);
    ASSERT_EQ(o.GetAudioInformation(test::SamplesDir() + "/" + c.sample), S_OK) << c.sample;
    EXPECT_EQ(BitrateBitsPerSecond(o), c.bitsPerSecond) << c.sample;
    EXPECT_DOUBLE_EQ(DurationSeconds(o), c.seconds) << c.sample;
  }
}

// No file is given to the object, so both helpers have to cope with its initial state.
TEST(Units, NothingReadIsZero) {
  AudioInformation2 o;
  EXPECT_EQ(BitrateBitsPerSecond(o), 0);
  EXPECT_EQ(DurationSeconds(o), 0.0);
}

}  // namespace
}  // namespace audioinfo
