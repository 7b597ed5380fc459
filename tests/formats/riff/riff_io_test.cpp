// RIFF chunk I/O: the searches, descend and ascend with their bounds, reads
// that stay within the source, and chunk layout with fixed sizes.
#include <gtest/gtest.h>

#include "platform/byte_source.h"
#include "platform/file.h"
#include "formats/riff/riff_io.h"
#include "support/byte_builder.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

class RiffIoTest : public ::testing::Test {
 protected:
  // Each call writes the same path, so a later call replaces the bytes of an earlier one. A test
  // that opens several inputs should be done with one File before it asks for the next.
  File Open(const Bytes& bytes, File::Access access = File::Access::Read) {
    path_ = dir_.File("r.bin");
    WriteBytes(path_, bytes);
    return std::move(*File::Open(path_, access));
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(RiffIoTest, FindRiffSkipsOtherTopLevelChunks) {
  // "JUNK" takes 8 + 3 + 1 = 12 bytes and the empty "AVI " form 8 + 4 = 12, so the wanted form
  // starts at 24 and its data at 32.
  Bytes file = Concat({Chunk("JUNK", Bytes(3, 0)), Riff("AVI ", {}), Riff("WAVE", {Chunk("fmt ", Bytes(16, 0))})});
  File f = Open(file);
  RiffReader riff(f);
  RiffChunk wave;
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  EXPECT_EQ(wave.dataOffset, 12 + 12 + 8);  // "JUNK" with its pad byte, the RIFF "AVI "
  EXPECT_EQ(wave.formType, MakeFourCC("WAVE"));
  // dataOffset points at the form type and the reader stands behind it, at the first subchunk.
  // Descend relies on that position.
  EXPECT_EQ(riff.Tell(), wave.dataOffset + 4);
  RiffChunk none;
  EXPECT_FALSE(riff.FindRiff(MakeFourCC("RMID"), none));
}

TEST_F(RiffIoTest, FindRiffEndsOnHugeOrShortChunks) {
  // The inputs are a chunk whose size leads far past the end, a RIFF chunk too small for a form
  // type, a cut header and an empty file. The "RIFF" text after the huge chunk must not be taken
  // for a header.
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
  // Descend takes the chunk at the reader's position, whatever its id, so each Descend to a
  // sibling needs an Ascend from the chunk before it.
  ASSERT_TRUE(riff.Descend(a, wave));
  EXPECT_EQ(a.id, MakeFourCC("abcd"));
  EXPECT_EQ(a.size, 3u);
  // The size stays 3 as stored, and only PaddedEnd counts the pad byte. Ascending to the unpadded
  // end would make the next id start with that byte.
  EXPECT_EQ(a.PaddedEnd(), a.dataOffset + 4);
  riff.Ascend(a);
  ASSERT_TRUE(riff.Descend(list, wave));
  EXPECT_EQ(list.formType, MakeFourCC("INFO"));
  EXPECT_TRUE(list.FitsIn(wave));
  ASSERT_TRUE(riff.Descend(sub, list));
  EXPECT_EQ(sub.id, MakeFourCC("IART"));
  riff.Ascend(sub);
  // The list has no chunk after "IART", so the walk ends with false, as it does for the form
  // below.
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
  // The two "data" chunks have 5 and 1 bytes, so the size shows that the first one is taken.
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
  // The file has 12 + 8 + 10 = 30 bytes and the data starts at 20, which leaves 10 of the claimed
  // 900.
  EXPECT_EQ(riff.AvailableBytes(data), 10u);
}

TEST_F(RiffIoTest, FindRiffTakesAStreamedSizeOfZero) {
  // A writer that streams its output can't go back to fill in the size, so 0 may stand before real
  // content. The form type is read all the same, and the size is reported as stored.
  Bytes file = ByteBuilder().Text("RIFF").U32LE(0).Text("WAVE").Text("fmt ").U32LE(0).Build();
  MemoryByteSource source(file);
  RiffReader riff(source);
  RiffChunk wave;
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  EXPECT_EQ(wave.size, 0u);
  EXPECT_EQ(wave.formType, MakeFourCC("WAVE"));
  EXPECT_EQ(riff.Tell(), 12);
  // Without its form type a chunk of size 0 is no RIFF WAVE.
  Bytes cut = ByteBuilder().Text("RIFF").U32LE(0).Text("WA").Build();
  MemoryByteSource cutSource(cut);
  RiffReader cutRiff(cutSource);
  EXPECT_FALSE(cutRiff.FindRiff(MakeFourCC("WAVE"), wave));
}

TEST_F(RiffIoTest, FindRiffTakesTheGivenIds) {
  Bytes file = ByteBuilder().Text("RF64").U32LE(0xFFFFFFFFu).Text("WAVE").Build();
  MemoryByteSource source(file);
  RiffReader riff(source);
  RiffChunk wave;
  // Without a list of ids "RF64" is not accepted. The failed search doesn't spoil the reader: the
  // next call still finds the chunk at the start of the file.
  EXPECT_FALSE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("WAVE"), wave, {kFourCCRiff, kFourCCRf64}));
  EXPECT_EQ(wave.id, kFourCCRf64);
}

TEST_F(RiffIoTest, ReadDataAndRangeStayWithinTheSource) {
  Bytes file = ByteBuilder().Text("RIFF").U32LE(1000).Text("WAVE").Text("data").U32LE(900).Text("abcdef").Build();
  MemoryByteSource source(file);
  RiffReader riff(source);
  RiffChunk wave, data;
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  ASSERT_TRUE(riff.Descend(data, wave));
  EXPECT_EQ(riff.ReadData(data, 4), ByteBuilder().Text("abcd").Build());
  // Each ReadData starts at the chunk's data again, not where the last read ended. The result is
  // cut to the 6 bytes there are, though both the request and the chunk's size are larger.
  EXPECT_EQ(riff.ReadData(data, 1 << 20), ByteBuilder().Text("abcdef").Build());
  // ReadRange counts from the start of the source: 20 is the 12 bytes of the form's header and
  // type plus the 8 of the chunk header. A start past the end gives no bytes.
  EXPECT_EQ(riff.ReadRange(20, 100), ByteBuilder().Text("abcdef").Build());
  EXPECT_TRUE(riff.ReadRange(1000, 10).empty());
}

TEST_F(RiffIoTest, FailingReadsEndTheWalk) {
  Bytes file = Riff("WAVE", {Chunk("fmt ", Bytes(16, 0)), Chunk("data", Bytes(5, 0))});
  MemoryByteSource inner(file);
  FailingByteSource source(inner, 0);
  RiffReader riff(source);
  RiffChunk wave;
  // False stands for a failed read as well as for a missing form; the source's ioError tells which
  // it was.
  EXPECT_FALSE(riff.FindRiff(MakeFourCC("WAVE"), wave));
  EXPECT_NE(source.ioError(), 0);
}

TEST(RiffChunkLayout, EndingFixesSizesAndPads) {
  ByteWriter w;
  // BeginList and BeginChunk return the marks that EndChunk needs to fill in the sizes. The inner
  // chunk is ended first, so that its pad byte is counted in the list: 4 + 8 + 3 + 1 = 16, while
  // "IART" keeps 3.
  std::size_t list = BeginList(w, kFourCCList, MakeFourCC("INFO"));
  std::size_t a = BeginChunk(w, MakeFourCC("IART"));
  w.Chars("abc");
  EndChunk(w, a);
  EndChunk(w, list);
  EXPECT_EQ(w.bytes(), List("LIST", "INFO", {Chunk("IART", ByteBuilder().Text("abc").Build())}));
}

// Big-endian sizes (IFF): the same walk, "FORM" as the top-level list.
TEST_F(RiffIoTest, BigEndianChunksWalkAsLittleEndianOnes) {
  Bytes file = IffForm("AIFF", {IffChunk("COMM", Bytes(18, 1)), IffChunk("NAME", Bytes(3, 'a')),
                                IffChunk("SSND", Bytes(300, 0))});
  File f = Open(file);
  RiffReader riff(f, ByteOrder::Big);
  RiffChunk form, chunk;
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("AIFF"), form, {kFourCCForm}));
  EXPECT_TRUE(form.IsList());
  EXPECT_EQ(form.size, file.size() - 8);
  ASSERT_TRUE(riff.FindChunk(MakeFourCC("SSND"), form, chunk));
  EXPECT_EQ(chunk.size, 300u);
  EXPECT_EQ(chunk.dataOffset, 12 + 26 + 12 + 8);  // "NAME" padded to 4 bytes of data
  // "COMM" lies before the chunk just found, so FindChunk has to search from the start of the form
  // and not from the reader's position.
  ASSERT_TRUE(riff.FindChunk(MakeFourCC("COMM"), form, chunk));
  EXPECT_EQ(chunk.size, 18u);
  // Read little-endian, the same file is not a form of that type.
  RiffReader little(f);
  EXPECT_FALSE(little.FindRiff(MakeFourCC("AIFF"), form, {kFourCCForm}));
}

TEST_F(RiffIoTest, BigEndianSizesAreCheckedAgainstTheParent) {
  // An "SSND" header claiming 2 GB in a form of 30 bytes: found, not fitting, bounded by the file.
  Bytes body = Concat({ByteBuilder().Text("AIFF").Build(), IffChunk("COMM", Bytes(18, 1)),
                       ByteBuilder().Text("SSND").U32BE(0x7FFFFFFF).Build()});
  File f = Open(IffChunk("FORM", body));
  RiffReader riff(f, ByteOrder::Big);
  RiffChunk form, chunk;
  ASSERT_TRUE(riff.FindRiff(MakeFourCC("AIFF"), form, {kFourCCForm}));
  // FindChunk reports a chunk by its header alone, so callers must check FitsIn or AvailableBytes
  // before they trust its size.
  ASSERT_TRUE(riff.FindChunk(MakeFourCC("SSND"), form, chunk));
  EXPECT_EQ(chunk.size, 0x7FFFFFFFu);
  EXPECT_FALSE(chunk.FitsIn(form));
  // The "SSND" header ends at 8 + 4 + 26 + 8 = 46, which is also the end of the file, so no data
  // is left.
  EXPECT_EQ(riff.AvailableBytes(chunk), 0u);
}

TEST(RiffChunkLayout, BigEndianChunksFixTheirSizesInTheirOrder) {
  ByteWriter w;
  std::size_t form = BeginList(w, kFourCCForm, MakeFourCC("AIFF"));
  std::size_t name = BeginChunk(w, MakeFourCC("NAME"));
  w.Chars("abc");
  // The byte order is given only when a chunk is ended, so each EndChunk of an IFF file needs it,
  // the form's too.
  EndChunk(w, name, ByteOrder::Big);
  EndChunk(w, form, ByteOrder::Big);
  EXPECT_EQ(w.bytes(), IffForm("AIFF", {IffChunk("NAME", ByteBuilder().Text("abc").Build())}));
}

TEST(FourCCText, PrintsTheCodeForMessages) {
  EXPECT_EQ(FourCCText(MakeFourCC("cue ")), "cue");
  EXPECT_EQ(FourCCText(MakeFourCC("LIST")), "LIST");
  // The lowest byte is the first character: 0x41, 0x41, 0xFF, 0x00 gives "AA" and a question mark
  // for each byte that can't be printed. A space at the end is dropped, as in "cue ".
  EXPECT_EQ(FourCCText(0x00FF4141u), "AA??");
}

}  // namespace
}  // namespace audioinfo::test
