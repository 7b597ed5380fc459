// RIFF chunk I/O: the searches, descend and ascend with their bounds, chunk
// layout with fixed sizes, and the in-place tail replacement.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/riff_io.h"
#include "support/byte_builder.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Exercises the RIFF reader, the chunk writer and the tail replacement on small files built in
// memory. The fixture writes the bytes to a temporary file and opens it; reader tests then find
// the outer RIFF chunk first, because its bounds are what later descends and searches are held to.
// Writer output is compared with the support builders' bytes, and tail tests close the file and
// read it back by path_. Every call to Open rewrites the same path, so loops start each round from
// fresh content.
class RiffIoTest : public ::testing::Test {
 protected:
  File Open(const Bytes& bytes, File::Access access = File::Access::Read) {
    path_ = dir_.File("r.bin");
    WriteBytes(path_, bytes);
    return std::move(*File::Open(path_, access));
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(RiffIoTest, FindRiffSkipsOtherTopLevelChunks) {
  Bytes file = Concat({Chunk("JUNK", Bytes(3, 0)), Riff("AVI ", {}), Riff("WAVE", {Chunk("fmt ", Bytes(16, 0))})});
  File f = Open(file);
  RiffReader riff(f);
  RiffChunk wave;
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  EXPECT_EQ(wave.dataOffset, 12 + 12 + 8);  // "JUNK" with its pad byte, the RIFF "AVI "
  EXPECT_EQ(wave.formType, MakeFourCC("WAVE"));
  // The reader is left just past the four-byte form type, at 36 here, where the first subchunk
  // header begins.
  EXPECT_EQ(riff.Tell(), wave.dataOffset + 4);
  RiffChunk none;
  EXPECT_FALSE(riff.FindRiff(MakeFourCC("RMID"), none));
}

TEST_F(RiffIoTest, FindRiffEndsOnHugeOrShortChunks) {
  // In turn: a size whose padded end lies far past the file, and which would wrap to 0 in 32 bits;
  // a RIFF chunk of 2 bytes, too small for a form type; a header cut off after 3 bytes; and an
  // empty file.
  for (const Bytes& bytes : {ByteBuilder().Text("JUNK").U32LE(0xFFFFFFFFu).Text("RIFF").Build(),
                             ByteBuilder().Text("RIFF").U32LE(2).Text("WA").Build(),
                             ByteBuilder().Text("RIF").Build(), Bytes{}}) {
    File f = Open(bytes);
    RiffReader riff(f);
    RiffChunk wave;
    EXPECT_FALSE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  }
}

TEST_F(RiffIoTest, DescendStaysWithinParentAndFile) {
  Bytes file = Riff("WAVE", {Chunk("abcd", Bytes(3, 1)), List("LIST", "INFO", {Chunk("IART", Bytes(2, 0))})});
  File f = Open(file);
  RiffReader riff(f);
  RiffChunk wave, a, list, sub, next;
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  ASSERT_TRUE(riff.Descend(a, wave));
  EXPECT_EQ(a.id, MakeFourCC("abcd"));
  EXPECT_EQ(a.size, 3u);
  // Size stays 3 as stored, while the padded end counts the pad byte. Ascend has to go to the
  // padded end, or the LIST header would be read one byte early.
  EXPECT_EQ(a.PaddedEnd(), a.dataOffset + 4);
  riff.Ascend(a);
  ASSERT_TRUE(riff.Descend(list, wave));
  EXPECT_EQ(list.formType, MakeFourCC("INFO"));
  EXPECT_TRUE(list.FitsIn(wave));
  ASSERT_TRUE(riff.Descend(sub, list));
  EXPECT_EQ(sub.id, MakeFourCC("IART"));
  riff.Ascend(sub);
  // The list is used up after its only chunk, so descending again must fail rather than run on
  // past the parent's end.
  EXPECT_FALSE(riff.Descend(next, list));
  riff.Ascend(list);
  EXPECT_FALSE(riff.Descend(next, wave));
}

TEST_F(RiffIoTest, FindChunkSearchesThePartsChunks) {
  Bytes file = Riff("WAVE", {Chunk("fmt ", Bytes(16, 0)), Chunk("data", Bytes(5, 0)), Chunk("data", Bytes(1, 0))});
  File f = Open(file);
  RiffReader riff(f);
  RiffChunk wave, data, missing;
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  ASSERT_TRUE(riff.FindChunk(MakeFourCC("data"), wave, data));
  // Two "data" chunks are present; size 5 rather than 1 shows that the first one is returned.
  EXPECT_EQ(data.size, 5u);
  EXPECT_FALSE(riff.FindChunk(MakeFourCC("cue "), wave, missing));
}

TEST_F(RiffIoTest, AvailableBytesIsBoundedByTheFile) {
  Bytes file = ByteBuilder().Text("RIFF").U32LE(1000).Text("WAVE").Text("data").U32LE(900).Zeros(10).Build();
  File f = Open(file);
  RiffReader riff(f);
  RiffChunk wave, data;
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  ASSERT_TRUE(riff.Descend(data, wave));
  // The chunk claims 900 bytes, but its data starts at 20 in a file of 30 bytes, which leaves 10.
  EXPECT_EQ(riff.AvailableBytes(data), 10u);
}

TEST(RiffChunkWriter, ClosingFixesSizesAndPads) {
  RiffChunkWriter w;
  std::size_t list = w.CreateList(kFourCCList, MakeFourCC("INFO"));
  std::size_t a = w.CreateChunk(MakeFourCC("IART"));
  w.Write("abc", 3);
  // The inner chunk is closed before the list, so that its pad byte is already there when the
  // list's size is fixed: 4 for the form type, 8 for the header, 3 for the text and 1 for padding
  // make 16.
  w.Close(a);
  w.Close(list);
  EXPECT_EQ(w.bytes(), List("LIST", "INFO", {Chunk("IART", ByteBuilder().Text("abc").Build())}));
}

// Clears both failure hooks after each test, even one that stopped at a failed assertion, so that
// no forced failure carries over into the next.
class ReplaceTailTest : public RiffIoTest {
 protected:
  void TearDown() override {
    SetWriteLimitForTesting(-1);
    FailTailWriteStepForTesting(-1);
  }
};

TEST_F(ReplaceTailTest, ReplacesTailAndSizeField) {
  Bytes file = ByteBuilder().Text("RIFF").U32LE(8).Text("WAVE").Text("old tail").Build();
  File f = Open(file, File::Access::ReadWrite);
  Bytes tail = ByteBuilder().Text("a longer new tail").Build();
  // The tail starts at 12 and the size field at 4; the new size is 4 bytes of form type plus 17 of
  // tail.
  ASSERT_TRUE(ReplaceFileTail(f, 12, tail, 4, 4 + 17));
  f.Close();
  EXPECT_EQ(ReadBytes(path_), ByteBuilder().Text("RIFF").U32LE(21).Text("WAVE").Bytes(tail).Build());
}

TEST_F(ReplaceTailTest, ShorterTailKeepsTheOldEnd) {
  Bytes file = ByteBuilder().Text("RIFF").U32LE(8).Text("WAVE").Text("old tail").Build();
  File f = Open(file, File::Access::ReadWrite);
  // The file is not cut: "new" covers "old" and the 5 bytes " tail" remain, outside the RIFF size
  // of 4 + 3 = 7.
  ASSERT_TRUE(ReplaceFileTail(f, 12, ByteBuilder().Text("new").Build(), 4, 7));
  f.Close();
  EXPECT_EQ(ReadBytes(path_), ByteBuilder().Text("RIFF").U32LE(7).Text("WAVE").Text("new tail").Build());
}

TEST_F(ReplaceTailTest, EveryFailureLeavesTheFileAsItWas) {
  const Bytes file = ByteBuilder().Text("RIFF").U32LE(8).Text("WAVE").Text("old tail").Build();
  const Bytes tail = ByteBuilder().Text("a longer new tail").Build();
  // The tail grows from 8 to 17 bytes, so every limit tried, 0 to 8, is below the 9 bytes of
  // growth.
  for (std::int64_t limit = 0; limit < 9; ++limit) {
    SCOPED_TRACE(limit);
    File f = Open(file, File::Access::ReadWrite);
    SetWriteLimitForTesting(limit);
    EXPECT_FALSE(ReplaceFileTail(f, 12, tail, 4, 21));
    SetWriteLimitForTesting(-1);
    f.Close();
    EXPECT_EQ(ReadBytes(path_), file);
  }
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    File f = Open(file, File::Access::ReadWrite);
    FailTailWriteStepForTesting(step);
    EXPECT_FALSE(ReplaceFileTail(f, 12, tail, 4, 21));
    f.Close();
    EXPECT_EQ(ReadBytes(path_), file);
  }
}

TEST_F(ReplaceTailTest, RefusesASizeFieldInsideTheTail) {
  Bytes file = ByteBuilder().Text("RIFF").U32LE(8).Text("WAVE").Build();
  File f = Open(file, File::Access::ReadWrite);
  // The size field must end before the tail starts. Here it sits at the tail's own first byte, and
  // in the next call at 100, beyond a tail that starts at 12.
  EXPECT_FALSE(ReplaceFileTail(f, 4, Bytes(4, 0), 4, 0));
  EXPECT_FALSE(ReplaceFileTail(f, 12, Bytes(4, 0), 100, 0));
}

}  // namespace
}  // namespace audioinfo::test
