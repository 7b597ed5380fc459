// Bytes made of pieces: held bytes, zeros and ranges of an old file, written
// into a new file or over the old one, where a range that stays in place
// is no patch.
#include "platform/byte_pieces.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace audioinfo {
namespace {

// One BytePieces value describes the content of a file, and the tests turn it into bytes in three
// ways: gathered in memory, written into a new file, and as patches over the old file. OldBytes is
// the old file, Sample makes the pieces, and SampleBytes spells out the same content by hand as
// the expected result. Offsets matter throughout, since a kept range counts as moved only if it
// lands elsewhere than it was.
void Append(test::Bytes& to, const test::Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

test::Bytes OldBytes() {
  test::Bytes bytes(1000);
  // The values repeat only after 256 bytes, so a range read a little too early or late doesn't
  // match.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return bytes;
}

test::Bytes Slice(const test::Bytes& bytes, std::size_t from, std::size_t count) {
  return test::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// "ab", 3 zeros, old [100, 300), "c", old [300, 310): neighbours of a kind join.
BytePieces Sample() {
  BytePieces pieces;
  pieces.Append(test::Bytes{'a'});
  pieces.Append(test::Bytes{'b'});
  pieces.AppendZeros(2);
  pieces.AppendZeros(1);
  pieces.AppendKept(100, 150);
  // Starts at 250, where the range before it ends (100 + 150), so the two become one piece of 200
  // bytes.
  pieces.AppendKept(250, 50);
  pieces.Append(test::Bytes{'c'});
  // Goes on from old byte 300, but "c" lies between, so it stays a piece of its own.
  pieces.AppendKept(300, 10);
  // Empty appends leave no piece behind, else the count would be above 5.
  pieces.AppendZeros(0);
  pieces.AppendKept(500, 0);
  return pieces;
}

test::Bytes SampleBytes() {
  const test::Bytes old = OldBytes();
  test::Bytes out = {'a', 'b', 0, 0, 0};
  Append(out, Slice(old, 100, 200));
  out.push_back('c');
  Append(out, Slice(old, 300, 10));
  return out;
}

TEST(BytePieces, JoinNeighboursAndGatherTheirBytes) {
  const BytePieces pieces = Sample();
  ASSERT_EQ(pieces.pieces().size(), 5u);
  // 2 + 3 + 200 + 1 + 10 bytes.
  EXPECT_EQ(pieces.size(), 216);
  const test::Bytes old = OldBytes();
  EXPECT_EQ(pieces.Gather(MemoryByteSource(old)), SampleBytes());
  // The last range needs old bytes up to 310 and this file has 305: the gathering fails as a whole
  // and doesn't come back short.
  const test::Bytes shorter = Slice(old, 0, 305);
  EXPECT_FALSE(pieces.Gather(MemoryByteSource(shorter))) << "a kept range past the file's end";
}

TEST(BytePieces, TellTheKeptBytesThatMove) {
  BytePieces pieces;
  pieces.Append(test::Bytes(100, 1));
  pieces.AppendKept(100, 400);  // in place when written at 0
  pieces.AppendKept(600, 50);   // moves to 500
  EXPECT_EQ(pieces.MovedBytes(0), 50);
  // Written one byte further on, no kept range is in its old place, so all 400 + 50 bytes move.
  EXPECT_EQ(pieces.MovedBytes(1), 450);
}

TEST(BytePieces, AreWrittenIntoANewFileAndAFailedWriteIsTold) {
  test::TempDir dir;
  test::WriteBytes(dir.File("old"), OldBytes());
  std::optional<File> old = File::Open(dir.File("old"), File::Access::Read);
  std::optional<File> fresh = File::CreateExclusive(dir.File("new"));
  ASSERT_TRUE(old && fresh);
  // Each limit is below the 216 bytes needed and stops in another place: before "ab", after it,
  // within the zeros, in the first kept range and in the last.
  for (std::int64_t limit : {0, 2, 4, 100, 210}) {
    SetWriteLimitForTesting(limit);
    EXPECT_FALSE(WriteBytePieces(Sample(), *old, *fresh, 0)) << "limit " << limit;
    SetWriteLimitForTesting(-1);
  }
  // The failed writes may have left bytes behind.
  ASSERT_TRUE(fresh->Truncate(0));
  // Writing starts at offset 4 of an empty file, so the gap before it reads as four zeros.
  ASSERT_TRUE(WriteBytePieces(Sample(), *old, *fresh, 4));
  test::Bytes expected(4, 0);
  Append(expected, SampleBytes());
  EXPECT_EQ(test::ReadBytes(dir.File("new")), expected);
}

TEST(BytePieces, OverTheOldFileOnlyWhatIsNotInPlaceIsPatched) {
  const test::Bytes old = OldBytes();
  BytePieces pieces;
  pieces.Append(test::Bytes{9, 9});  // at 0
  pieces.AppendKept(2, 98);          // in place: no patch
  pieces.AppendZeros(10);            // at 100
  pieces.AppendKept(120, 20);        // moves to 110
  pieces.AppendKept(130, 70);        // in place
  pieces.Append(test::Bytes{7});     // at 200
  PatchPlan plan;
  ASSERT_TRUE(AddBytePiecePatches(pieces, MemoryByteSource(old), 0, plan));
  // The zeros at 100 to 109 and the moved bytes at 110 to 129 touch, so they make one patch of 30
  // bytes.
  ASSERT_EQ(plan.patches.size(), 3u);
  EXPECT_EQ(plan.patches[0].offset, 0);
  EXPECT_EQ(plan.patches[0].bytes, (test::Bytes{9, 9}));
  EXPECT_EQ(plan.patches[1].offset, 100);
  test::Bytes moved(10, 0);
  Append(moved, Slice(old, 120, 20));
  EXPECT_EQ(plan.patches[1].bytes, moved);
  EXPECT_EQ(plan.patches[2].offset, 200);
  EXPECT_EQ(plan.patches[2].bytes, test::Bytes{7});
  PatchPlan fails;
  // The range that moves is old bytes 120 to 139, and this file ends at 130.
  const test::Bytes shorter = Slice(old, 0, 130);
  EXPECT_FALSE(AddBytePiecePatches(pieces, MemoryByteSource(shorter), 0, fails)) << "a moved range past the end";
}

}  // namespace
}  // namespace audioinfo
