// Byte sources: files, memory, and a source that fails after some reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/buffered_reader.h"
#include "platform/byte_source.h"
#include "platform/file.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// All sources here answer ReadAt alike: the count of bytes read, fewer at the end, 0 past it and
// -1 on failure, with ioError telling whether a real I/O error was met. Most tests put a
// FailingByteSource around bytes in memory, either to make a chosen read fail or, with a high
// allowance, just to count the reads. BufferedReader and EndsHeldByteSource are laid on top, and
// the counts show when they answer from what they hold.
TEST(MemoryByteSource, ReadsLikeAFile) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  MemoryByteSource source(bytes, "in-memory.wav");
  EXPECT_EQ(source.Size(), 5);
  EXPECT_EQ(source.Name(), "in-memory.wav");
  std::uint8_t out[8] = {};
  EXPECT_EQ(source.ReadAt(3, out, sizeof out), 2) << "short at the end";
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(source.ReadAt(5, out, 1), 0);
  EXPECT_EQ(source.ReadAt(99, out, 1), 0);
  // A bad offset gives -1 as a failure does, but leaves ioError at 0.
  EXPECT_EQ(source.ReadAt(-1, out, 1), -1);
  EXPECT_EQ(source.ioError(), 0) << "the end of the bytes is no I/O error";
}

TEST(FailingByteSource, FailsEveryReadAfterTheAllowedOnesAndRemembersIt) {
  const std::vector<std::uint8_t> bytes(100, 7);
  MemoryByteSource inner(bytes);
  FailingByteSource source(inner, 2);
  std::uint8_t out[10];
  EXPECT_EQ(source.ReadAt(0, out, 10), 10);
  EXPECT_EQ(source.ReadAt(10, out, 10), 10);
  EXPECT_EQ(source.ioError(), 0);
  EXPECT_EQ(source.ReadAt(20, out, 10), -1);
  EXPECT_EQ(source.ioError(), EIO);
  // This offset was read well at first: once the allowance is used up, each further read fails.
  EXPECT_EQ(source.ReadAt(0, out, 10), -1);
  // The two failed reads count as well.
  EXPECT_EQ(source.readsMade(), 4);
}

TEST(BufferedReader, ReadsAnySourceAndStopsAtAFailure) {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  MemoryByteSource inner(bytes);
  FailingByteSource source(inner, 1);
  // 300 bytes need two windows of 256. The read gives back the 256 it got, so the failure shows
  // only in the source's ioError.
  BufferedReader reader(source, 256);
  std::uint8_t out[300];
  EXPECT_EQ(reader.Read(out, 300), 256u) << "the first window is read, the second read fails";
  EXPECT_EQ(out[255], 255);
  EXPECT_EQ(source.ioError(), EIO);
}

TEST(BufferedReader, ReadAtServesWhatTheWindowHoldsWithoutAskingTheSource) {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  MemoryByteSource inner(bytes);
  // 100 reads are more than the test makes, so none fails and the source serves as a counter.
  FailingByteSource counted(inner, 100);
  BufferedReader reader(counted);
  std::uint8_t out[1000];
  ASSERT_EQ(reader.Read(out, 1000), 1000u);
  EXPECT_EQ(reader.Read(out, 1), 0u) << "the end of the source";
  // Counted after the read at the end, which may itself have asked the source.
  const std::int64_t readsSoFar = counted.readsMade();
  EXPECT_EQ(reader.ReadAt(990, out, 10), 10) << "the window still holds the end after a read past it";
  EXPECT_EQ(out[9], 999 & 0xFF);
  EXPECT_EQ(counted.readsMade(), readsSoFar);
  // Asks for bytes up to 1005 where the window ends at 1000.
  EXPECT_EQ(reader.ReadAt(995, out, 10), 5) << "past the window, the source answers";
  EXPECT_EQ(counted.readsMade(), readsSoFar + 1);
}

// Reads as the held source answers them, against the bytes themselves.
struct HeldRead {
  const char* what;
  std::size_t fileSize;
  std::int64_t offset;
  std::size_t count;
  bool served;  // from the held bytes, no read of the source
};

TEST(EndsHeldByteSource, AnswersEveryReadAsTheSourceWouldAndAsksItOnlyForWhatItDoesNotHold) {
  // With 1000 bytes the head is 0 to 63 and the tail 800 to 999. Only a read wholly within one of
  // them, or past the end, is served without the source; one that crosses an edge, such as 790 to
  // 809, is not.
  const HeldRead cases[] = {
      {"in the head", 1000, 10, 20, true},
      {"in the tail", 1000, 900, 50, true},
      {"short at the end, from the tail", 1000, 990, 50, true},
      {"past the end", 1000, 1200, 8, true},
      {"between head and tail", 1000, 500, 8, false},
      {"across the head's edge", 1000, 60, 8, false},
      {"across the tail's edge", 1000, 790, 20, false},
      {"from the head through to the tail and past the end", 1000, 60, 2000, false},
      {"a small file held whole", 150, 100, 80, true},
      {"a negative offset", 1000, -1, 8, false},
  };
  for (const HeldRead& c : cases) {
    std::vector<std::uint8_t> bytes(c.fileSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    MemoryByteSource inner(bytes);
    FailingByteSource counted(inner, 100);
    EndsHeldByteSource held(counted, 64, 200);
    // The ends are read when the object is made, so this is the count that later reads are
    // measured against.
    const std::int64_t readsToHold = counted.readsMade();
    // Up to 64 + 200 bytes, head and tail together cover the whole file, and one read gets both.
    EXPECT_EQ(readsToHold, c.fileSize <= 264 ? 1 : 2) << c.what;
    // Both buffers start with the same filler, so comparing them whole also shows a byte written
    // past the count returned.
    std::vector<std::uint8_t> got(c.count, 0xEE), want(c.count, 0xEE);
    EXPECT_EQ(held.ReadAt(c.offset, got.data(), c.count), inner.ReadAt(c.offset, want.data(), c.count)) << c.what;
    EXPECT_EQ(got, want) << c.what;
    EXPECT_EQ(counted.readsMade() == readsToHold, c.served) << c.what;
  }
}

TEST(EndsHeldByteSource, ATailHeldWhenReachedIsReadOnceByTheFirstReadInIt) {
  struct Case {
    const char* what;
    std::int64_t offset;
    std::size_t count;
    std::int64_t sourceReads;  // after the hold of the head
  };
  // A read at 60 takes four bytes from the held head and asks for the other four. A read in the
  // tail costs one source read, which brings in all 200 bytes.
  const Case cases[] = {
      {"in the head", 10, 20, 0},
      {"from the head on past it: only the rest is asked for", 60, 8, 1},
      {"between head and tail", 500, 8, 1},
      {"in the tail: held whole", 900, 50, 1},
      {"short at the end", 990, 50, 1},
  };
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  MemoryByteSource inner(bytes);
  for (const Case& c : cases) {
    FailingByteSource counted(inner, 100);
    EndsHeldByteSource held(counted, 64, 200, EndsHeldByteSource::TailHold::kWhenReached);
    EXPECT_EQ(counted.readsMade(), 1) << c.what << ": the head alone is read at once";
    std::vector<std::uint8_t> got(c.count, 0xEE), want(c.count, 0xEE);
    EXPECT_EQ(held.ReadAt(c.offset, got.data(), c.count), inner.ReadAt(c.offset, want.data(), c.count)) << c.what;
    EXPECT_EQ(got, want) << c.what;
    EXPECT_EQ(counted.readsMade(), 1 + c.sourceReads) << c.what;
    // The same read again asks the source only for what is not held.
    EXPECT_EQ(held.ReadAt(c.offset, got.data(), c.count), inner.ReadAt(c.offset, want.data(), c.count)) << c.what;
    EXPECT_EQ(got, want) << c.what;
    // The second read is free if it lies in the head or in the tail from 800 on. The read at 60
    // ends at 68, past the head, and the one at 500 is in neither, so both ask again: 1 + 1 + 1
    // reads.
    const bool heldNow = c.offset < 64 ? c.offset + static_cast<std::int64_t>(c.count) <= 64 : c.offset >= 800;
    EXPECT_EQ(counted.readsMade(), 1 + c.sourceReads + (heldNow ? 0 : 1)) << c.what;
  }
}

TEST(EndsHeldByteSource, ASourceThatFailsIsAskedAgainAndTheFailureIsKept) {
  const std::vector<std::uint8_t> bytes(1000, 3);
  MemoryByteSource inner(bytes);
  FailingByteSource failing(inner, 1);  // the head is held, the tail's read fails
  EndsHeldByteSource held(failing, 64, 200);
  // The tail's read failed while the object was being made, and that is known before the first
  // ReadAt.
  EXPECT_EQ(held.ioError(), EIO);
  std::uint8_t out[8];
  // The head was held before the failure and is still served, though the source would now refuse.
  EXPECT_EQ(held.ReadAt(0, out, 8), 8);
  // The tail was not held, so the source is asked again and its failure passed on.
  EXPECT_EQ(held.ReadAt(900, out, 8), -1);
  EXPECT_EQ(failing.ioError(), EIO);
}

TEST(File, IsAByteSourceThatKnowsItsName) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.bin"), {9, 8, 7});
  auto file = File::Open(dir.File("a.bin"), File::Access::Read);
  ASSERT_TRUE(file);
  // Used through the base class and as const, the way the readers above take their source.
  const ByteSource& source = *file;
  EXPECT_EQ(source.Size(), 3);
  EXPECT_EQ(source.Name(), dir.File("a.bin"));
  std::uint8_t out[3];
  EXPECT_EQ(source.ReadAt(0, out, 3), 3);
  EXPECT_EQ(out[2], 7);
}

}  // namespace
}  // namespace audioinfo
