// Saves in place: patches and a new length, or the old file on any failure.
#include <gtest/gtest.h>

#include "platform/file_patch.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

test::Bytes Range(std::size_t n) {
  test::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

struct PatchCase {
  const char* name;
  PatchPlan plan;
  test::Bytes expected;
};

TEST(ApplyFilePatches, WritesPatchesAndSetsTheLength) {
  const PatchCase cases[] = {
      {"in place", {{{2, {0xAA, 0xBB}}}, -1}, {0, 1, 0xAA, 0xBB, 4, 5, 6, 7}},
      {"grown by a patch past the end", {{{6, {0xAA, 0xBB, 0xCC}}}, -1}, {0, 1, 2, 3, 4, 5, 0xAA, 0xBB, 0xCC}},
      {"cut", {{{0, {9}}}, 3}, {9, 1, 2}},
      {"two patches and a longer length", {{{0, {9}}, {7, {8}}}, 10}, {9, 1, 2, 3, 4, 5, 6, 8, 0, 0}},
  };
  for (const PatchCase& c : cases) {
    test::TempDir dir;
    test::WriteBytes(dir.File("f"), Range(8));
    auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
    ASSERT_TRUE(file);
    EXPECT_TRUE(ApplyFilePatches(*file, c.plan).ok()) << c.name;
    file->Close();
    EXPECT_EQ(test::ReadBytes(dir.File("f")), c.expected) << c.name;
  }
}

TEST(ApplyFilePatches, AFullDiskIsMetBeforeAnyOldByteChanges) {
  // The growth is written first; the write limit stands for the disk that is full.
  for (std::int64_t allowed : {0, 1}) {
    test::TempDir dir;
    test::WriteBytes(dir.File("f"), Range(8));
    auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
    ASSERT_TRUE(file);
    PatchPlan plan{{{1, {0xAA, 0xBB}}, {8, {0xCC, 0xDD}}}, -1};
    SetWriteLimitForTesting(allowed);
    WriteOutcome outcome = ApplyFilePatches(*file, plan);
    SetWriteLimitForTesting(-1);
    file->Close();
    EXPECT_FALSE(outcome.ok()) << allowed;
    EXPECT_EQ(outcome.error, ErrFileAccess);
    EXPECT_NE(outcome.reason.find("writing"), std::string::npos) << outcome.reason;
    EXPECT_EQ(test::ReadBytes(dir.File("f")), Range(8)) << "after " << allowed << " bytes";
  }
}

}  // namespace
}  // namespace audioinfo
