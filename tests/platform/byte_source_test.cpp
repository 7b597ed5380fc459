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
  EXPECT_EQ(source.ReadAt(0, out, 10), -1);
  EXPECT_EQ(source.readsMade(), 4);
}

TEST(BufferedReader, ReadsAnySourceAndStopsAtAFailure) {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  MemoryByteSource inner(bytes);
  FailingByteSource source(inner, 1);
  BufferedReader reader(source, 256);
  std::uint8_t out[300];
  EXPECT_EQ(reader.Read(out, 300), 256u) << "the first window is read, the second read fails";
  EXPECT_EQ(out[255], 255);
  EXPECT_EQ(source.ioError(), EIO);
}

TEST(File, IsAByteSourceThatKnowsItsName) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.bin"), {9, 8, 7});
  auto file = File::Open(dir.File("a.bin"), File::Access::Read);
  ASSERT_TRUE(file);
  const ByteSource& source = *file;
  EXPECT_EQ(source.Size(), 3);
  EXPECT_EQ(source.Name(), dir.File("a.bin"));
  std::uint8_t out[3];
  EXPECT_EQ(source.ReadAt(0, out, 3), 3);
  EXPECT_EQ(out[2], 7);
}

}  // namespace
}  // namespace audioinfo
