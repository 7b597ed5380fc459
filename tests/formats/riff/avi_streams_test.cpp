// Finding the first audio stream of an AVI file.
#include <gtest/gtest.h>

#include "formats/riff/avi_streams.h"
#include "platform/byte_source.h"
#include "support/byte_builder.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

// A source whose length can't be had, as a file that can't be read.
class UnreadableSource final : public ByteSource {
 public:
  // A negative size is how this source says that its length is unknown. ReadAt fails in the same
  // way, so no caller can get a byte or a bound from it.
  std::int64_t Size() const override { return -1; }
  std::int64_t ReadAt(std::int64_t, void*, std::size_t) const override { return -1; }
};

class AviStreamsTest : public ::testing::Test {
 protected:
  // The bytes are copied into the fixture, so the memory behind the source outlives it. The source
  // itself ends with this call, and the tests look at the result only afterwards.
  std::optional<AviStreams> Look(const Bytes& bytes) {
    bytes_ = bytes;
    MemoryByteSource source(bytes_);
    return ReadAviStreams(source, diagnostics_);
  }
  Bytes bytes_;
  Diagnostics diagnostics_;
};

TEST_F(AviStreamsTest, FirstAudioStreamAfterVideo) {
  // 2 channels of 16 bits make blocks of 4 bytes, and 44100 * 4 = 176400 bytes a second.
  Bytes pcm = WaveFormat(1, 2, 44100, 176400, 4, 16);
  Bytes mp3 = WaveFormat(0x55, 2, 44100, 16000, 1, 0, 12);
  mp3.resize(30, 0);
  // The lengths 10, 441000 and 5 all differ, so taking the video stream or the second audio stream
  // would show in the length as well as in the format.
  auto streams = Look(AviFile({{"vids", 10, Bytes(40, 0)}, {"auds", 441000, pcm}, {"auds", 5, mp3}}));
  ASSERT_TRUE(streams);
  EXPECT_TRUE(streams->isAvi);
  ASSERT_TRUE(streams->firstAudio);
  EXPECT_EQ(streams->firstAudio->length, 441000u);
  EXPECT_EQ(streams->firstAudio->format, pcm);
}

TEST_F(AviStreamsTest, NoAudioOrNoAvi) {
  // Three outcomes are kept apart: an AVI without audio gives a result with no firstAudio, another
  // RIFF form gives a result with isAvi false, and a source that can't be read gives no result at
  // all.
  auto video = Look(AviFile({{"vids", 10, Bytes(40, 0)}}));
  ASSERT_TRUE(video);
  EXPECT_TRUE(video->isAvi);
  EXPECT_FALSE(video->firstAudio);

  auto wave = Look(Riff("WAVE", {Chunk("fmt ", Bytes(16, 0))}));
  ASSERT_TRUE(wave);
  EXPECT_FALSE(wave->isAvi);

  EXPECT_FALSE(ReadAviStreams(UnreadableSource(), diagnostics_));
}

TEST_F(AviStreamsTest, FormatIsCutToTheRecordAndShortHeadersHaveNoLength) {
  Bytes bigFormat(500, 0x11);
  // The header has 4 + 20 = 24 bytes, while dwLength takes bytes 32 to 35. The stream must still
  // be found, with 0 as its length.
  Bytes strh = ByteBuilder().Text("auds").Zeros(20).Build();  // too short for dwLength
  Bytes file = Riff("AVI ", {List("LIST", "hdrl", {List("LIST", "strl", {Chunk("strh", strh),
                                                                         Chunk("strf", bigFormat)})})});
  auto streams = Look(file);
  ASSERT_TRUE(streams && streams->firstAudio);
  EXPECT_EQ(streams->firstAudio->length, 0u);
  ASSERT_TRUE(streams->firstAudio->format);
  // Of the 500 bytes in "strf" only 180 are kept, which bounds the format whatever size the file
  // claims.
  EXPECT_EQ(streams->firstAudio->format->size(), 180u);
}

TEST_F(AviStreamsTest, EmptyFormatChunk) {
  // The four bytes of the stream type are enough for an audio stream. An empty "strf" gives a
  // format that is present but empty.
  Bytes file = Riff("AVI ", {List("LIST", "hdrl", {List("LIST", "strl", {Chunk("strh", ByteBuilder().Text("auds").Build()),
                                                                         Chunk("strf", {})})})});
  auto streams = Look(file);
  ASSERT_TRUE(streams && streams->firstAudio && streams->firstAudio->format);
  EXPECT_TRUE(streams->firstAudio->format->empty());
}

TEST_F(AviStreamsTest, AudioStreamWithoutFormat) {
  // Here the format itself is absent, which callers must tell from the empty one of the test
  // before.
  auto streams = Look(AviFile({{"auds", 5, {}}}));
  ASSERT_TRUE(streams && streams->firstAudio);
  EXPECT_FALSE(streams->firstAudio->format);
}

TEST_F(AviStreamsTest, HostileSizes) {
  // In the first case every size is huge and the data ends right after "auds". In the second the
  // RIFF size of 4 covers only the form type, so the list lies outside it. In the third a list of
  // 2 bytes is too small for its own form type.
  const Bytes cases[] = {
      ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("AVI ").Text("LIST").U32LE(0xFFFFFFFFu).Text("hdrl")
          .Text("LIST").U32LE(0xFFFFFFFFu).Text("strl").Text("strh").U32LE(0xFFFFFFFFu).Text("auds").Build(),
      ByteBuilder().Text("RIFF").U32LE(4).Text("AVI ").Text("LIST").U32LE(100).Text("hdrl").Build(),
      ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("AVI ").Text("LIST").U32LE(2).Zeros(40).Build(),
  };
  for (const Bytes& bytes : cases) {
    auto streams = Look(bytes);
    ASSERT_TRUE(streams);
    // Finding an audio stream or none are both accepted here; only format bytes would be wrong, as
    // none of the inputs has any.
    EXPECT_FALSE(streams->firstAudio && streams->firstAudio->format && !streams->firstAudio->format->empty());
  }
}

TEST_F(AviStreamsTest, StreamHeaderFieldsAndStreamNumber) {
  // The rate agrees with the format: 1225 / 32 = 38.28125 chunks a second, the same as 44100 /
  // 1152.
  auto streams = Look(AviFile({{"vids", 10, Bytes(40, 0)}, {"auds", 78, WaveFormat(0x55, 2, 44100, 0, 1152, 0, 12),
                                                              32, 1225, 0}}));
  ASSERT_TRUE(streams && streams->firstAudio);
  const AviAudioStream& audio = *streams->firstAudio;
  // Stream numbers start at 0 and count the video stream too, so the first audio stream is number
  // 1.
  EXPECT_EQ(audio.streamNumber, 1u);
  EXPECT_EQ(audio.length, 78u);
  EXPECT_EQ(audio.scale, 32u);
  EXPECT_EQ(audio.rate, 1225u);
  EXPECT_EQ(audio.sampleSize, 0u);
  EXPECT_TRUE(audio.haveSampleSize);
}

struct ChunkCountCase {
  const char* name;
  Bytes file;
  std::uint32_t stream;
  // No value means that the count must be refused, which differs from a count of 0 chunks and 0
  // bytes.
  std::optional<AviStreamChunks> expected;
};

TEST(AviStreamChunks, CountsFromTheIndexOrTheMovieLists) {
  const AviStreamFixture video{"vids", 3, Bytes(40, 0), 1, 5, 0, {100, 200, 300}};
  // 417 + 418 + 101 = 936 bytes. Two of the sizes are odd, so counting their pad bytes would give
  // 938.
  const AviStreamFixture audio{"auds", 3, Bytes(18, 0), 1152, 44100, 0, {417, 418, 101}};
  Bytes indexed = AviFile({video, audio});
  Bytes unindexed = AviFile({video, audio}, AviIndex::None);
  // The extension adds two audio chunks of 50 + 60 bytes, so the expected totals are 3 + 2 = 5
  // chunks and 936 + 110 = 1046 bytes.
  Bytes withExtension = Concat({AviFile({video, audio}), AviExtension({video, {"auds", 0, {}, 0, 0, 0, {50, 60}}})});
  const ChunkCountCase cases[] = {
      {"index", indexed, 1, AviStreamChunks{3, 936}},
      {"movie list", unindexed, 1, AviStreamChunks{3, 936}},
      {"video stream", indexed, 0, AviStreamChunks{3, 600}},
      {"no such stream", indexed, 7, AviStreamChunks{0, 0}},
      {"OpenDML part", withExtension, 1, AviStreamChunks{5, 1046}},
      {"stream number beyond two digits", indexed, 100, std::nullopt},
      {"not AVI", PcmWave(1, 8000, 8, 10), 1, std::nullopt},
  };
  for (const ChunkCountCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteSource source(c.file);
    Diagnostics diagnostics;
    std::optional<AviStreamChunks> got = CountAviStreamChunks(source, c.stream, diagnostics);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    // The assertion above has made sure that both are empty here, so there is nothing to compare.
    if (!got) continue;
    EXPECT_EQ(got->chunks, c.expected->chunks);
    EXPECT_EQ(got->bytes, c.expected->bytes);
  }
}

TEST(AviStreamChunks, RecordListsCountAndHostileListsEnd) {
  Bytes rec = List("LIST", "rec ", {Chunk("00wb", Bytes(10, 0)), Chunk("00wb", Bytes(11, 0))});
  // A "rec " list inside a "rec " list is not looked into.
  Bytes nested = List("LIST", "rec ", {List("LIST", "rec ", {Chunk("00wb", Bytes(5, 0))}), Chunk("00wb", Bytes(3, 0))});
  // The header claims almost 2 GB, but only 8 bytes follow it.
  Bytes overrun = ByteBuilder().Text("00wb").U32LE(0x7FFFFFF0u).Zeros(8).Build();
  Bytes file = Riff("AVI ", {List("LIST", "hdrl", {}), List("LIST", "movi", {rec, nested, Chunk("00wb", Bytes(1, 0))}),
                             });
  Bytes hostile = Concat({ByteBuilder().Text("RIFF").U32LE(0xFFFFFFFFu).Text("AVI ").Text("LIST").U32LE(0x7FFFFFF8u)
                              .Text("movi").Build(), Chunk("00wb", Bytes(4, 0)), overrun});
  MemoryByteSource source(file);
  Diagnostics diagnostics;
  diagnostics.Enable(true);
  auto got = CountAviStreamChunks(source, 0, diagnostics);
  ASSERT_TRUE(got);
  // Two chunks come from rec, one from nested and one from the movie list itself: 10 + 11 + 3 + 1
  // = 25 bytes. The chunk of 5 bytes in the inner list is left out.
  EXPECT_EQ(got->chunks, 4u);
  EXPECT_EQ(got->bytes, 25u);
  MemoryByteSource hostileSource(hostile);
  got = CountAviStreamChunks(hostileSource, 0, diagnostics);
  ASSERT_TRUE(got);
  // The whole chunk of 4 bytes counts; the one that overruns the file does not, though its header
  // can be read.
  EXPECT_EQ(got->chunks, 1u);
}

}  // namespace
}  // namespace audioinfo::test
