// Finding the first audio stream of an AVI file.
#include <gtest/gtest.h>

#include "platform/avi_streams.h"
#include "support/byte_builder.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

// Each test builds a file in memory, has Look write it to disk, and checks what ReadAviStreams
// makes of it. The result has three levels: no value at all when the file can't be read, isAvi
// false for another kind of file, and an empty firstAudio for an AVI without sound. Within an
// audio stream, a format that is absent is kept apart from one that is empty.
class AviStreamsTest : public ::testing::Test {
 protected:
  // The same path is written on each call, so a test can look at several files in turn.
  std::optional<AviStreams> Look(const Bytes& bytes) {
    std::string path = dir_.File("a.avi");
    WriteBytes(path, bytes);
    return ReadAviStreams(path);
  }
  TempDir dir_;
};

TEST_F(AviStreamsTest, FirstAudioStreamAfterVideo) {
  Bytes pcm = WaveFormat(1, 2, 44100, 176400, 4, 16);
  Bytes mp3 = WaveFormat(0x55, 2, 44100, 16000, 1, 0, 12);
  // 18 bytes of header and 12 extra bytes make 30. This second audio stream differs from the first
  // in length and format, so picking the wrong one fails both checks.
  mp3.resize(30, 0);
  auto streams = Look(AviFile({{"vids", 10, Bytes(40, 0)}, {"auds", 441000, pcm}, {"auds", 5, mp3}}));
  ASSERT_TRUE(streams);
  EXPECT_TRUE(streams->isAvi);
  ASSERT_TRUE(streams->firstAudio);
  EXPECT_EQ(streams->firstAudio->length, 441000u);
  EXPECT_EQ(streams->firstAudio->format, pcm);
}

TEST_F(AviStreamsTest, NoAudioOrNoAvi) {
  auto video = Look(AviFile({{"vids", 10, Bytes(40, 0)}}));
  ASSERT_TRUE(video);
  EXPECT_TRUE(video->isAvi);
  EXPECT_FALSE(video->firstAudio);

  auto wave = Look(Riff("WAVE", {Chunk("fmt ", Bytes(16, 0))}));
  ASSERT_TRUE(wave);
  EXPECT_FALSE(wave->isAvi);

  EXPECT_FALSE(ReadAviStreams(dir_.File("missing.avi")));
}

TEST_F(AviStreamsTest, FormatIsCutToTheRecordAndShortHeadersHaveNoLength) {
  Bytes bigFormat(500, 0x11);
  // An AVI stream header has its length at bytes 32 to 35, and these 24 bytes end before it. The
  // stream is still reported, with length 0.
  Bytes strh = ByteBuilder().Text("auds").Zeros(20).Build();  // too short for dwLength
  Bytes file = Riff("AVI ", {List("LIST", "hdrl", {List("LIST", "strl", {Chunk("strh", strh),
                                                                         Chunk("strf", bigFormat)})})});
  auto streams = Look(file);
  ASSERT_TRUE(streams && streams->firstAudio);
  EXPECT_EQ(streams->firstAudio->length, 0u);
  ASSERT_TRUE(streams->firstAudio->format);
  // Only 180 of the 500 bytes are kept, and the longer chunk is not an error.
  EXPECT_EQ(streams->firstAudio->format->size(), 180u);
}

TEST_F(AviStreamsTest, EmptyFormatChunk) {
  Bytes file = Riff("AVI ", {List("LIST", "hdrl", {List("LIST", "strl", {Chunk("strh", ByteBuilder().Text("auds").Build()),
                                                                         Chunk("strf", {})})})});
  auto streams = Look(file);
  ASSERT_TRUE(streams && streams->firstAudio && streams->firstAudio->format);
  // A chunk of no bytes gives a format that is present and empty; the next test expects none at
  // all.
  EXPECT_TRUE(streams->firstAudio->format->empty());
}

TEST_F(AviStreamsTest, AudioStreamWithoutFormat) {
  auto streams = Look(AviFile({{"auds", 5, {}}}));
  ASSERT_TRUE(streams && streams->firstAudio);
  EXPECT_FALSE(streams->firstAudio->format);
}

TEST_F(AviStreamsTest, HostileSizes) {
  // The first file claims sizes far past its end, the second has a list of 100 bytes inside a RIFF
  // of 4, and the third a list of 2 bytes, too short for its own four-letter type.
  const Bytes cases[] = {
      ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("AVI ").Text("LIST").U32LE(0xFFFFFFFFu).Text("hdrl")
          .Text("LIST").U32LE(0xFFFFFFFFu).Text("strl").Text("strh").U32LE(0xFFFFFFFFu).Text("auds").Build(),
      ByteBuilder().Text("RIFF").U32LE(4).Text("AVI ").Text("LIST").U32LE(100).Text("hdrl").Build(),
      ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("AVI ").Text("LIST").U32LE(2).Zeros(40).Build(),
  };
  for (const Bytes& bytes : cases) {
    auto streams = Look(bytes);
    ASSERT_TRUE(streams);
    // Whether a stream is reported is left open; what may not come back is a format with bytes in
    // it.
    EXPECT_FALSE(streams->firstAudio && streams->firstAudio->format && !streams->firstAudio->format->empty());
  }
}

}  // namespace
}  // namespace audioinfo::test
