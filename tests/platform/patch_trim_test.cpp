// A save in place writes and journals only the bytes that differ.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/file_patch.h"
#include "platform/patch_trim.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// Checks how a patch plan is cut down against the file it will be applied to, and what the file
// holds afterwards. Each test writes the same 64 KiB pattern to a temporary folder and builds one
// patch over the whole of it, in which only chosen bytes differ. The trimming test reads the runs
// left in the plan itself, while the two apply tests look at the resulting file.
constexpr std::size_t kOld = 64 * 1024;

test::Bytes OldBytes() {
  test::Bytes bytes(kOld);
  for (std::size_t i = 0; i < kOld; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// A patch over the whole old file (and grow bytes past its end) with the given bytes changed.
FilePatch WholeWith(std::initializer_list<std::size_t> changed, std::size_t grow = 0) {
  // The changed positions must be below kOld: the flips happen before the patch grows. XOR with
  // 0xFF alters any byte value, so each position listed once really differs from the file.
  FilePatch patch;
  patch.bytes = OldBytes();
  for (std::size_t at : changed) patch.bytes[at] ^= 0xFF;
  patch.bytes.resize(kOld + grow, 0xAB);
  return patch;
}

std::vector<std::pair<std::int64_t, std::size_t>> Ranges(const PatchPlan& plan) {
  std::vector<std::pair<std::int64_t, std::size_t>> out;
  for (const FilePatch& p : plan.patches) out.emplace_back(p.offset, p.bytes.size());
  return out;
}

TEST(TrimPatchesToChanges, KeepsOnlyTheRunsThatDiffer) {
  // Unchanged bytes between near differences stay in the run: 1000 to 1100 gives 1100 - 1000 + 1 =
  // 101 bytes. In the last case the run starts at kOld - 2, takes in the unchanged byte kOld - 1
  // and the 10 new ones, 12 in all.
  struct Case {
    const char* name;
    FilePatch patch;
    std::vector<std::pair<std::int64_t, std::size_t>> expected;
  } cases[] = {
      {"nothing differs", WholeWith({}), {}},
      {"one byte", WholeWith({1000}), {{1000, 1}}},
      {"close differences are one run", WholeWith({1000, 1100}), {{1000, 101}}},
      {"far ones are two", WholeWith({1000, 60000}), {{1000, 1}, {60000, 1}}},
      {"growth is written whole", WholeWith({}, 10), {{kOld, 10}}},
      {"a change next to the growth joins it", WholeWith({kOld - 2}, 10), {{kOld - 2, 12}}},
  };
  for (Case& c : cases) {
    test::TempDir dir;
    test::WriteBytes(dir.File("f"), OldBytes());
    auto file = File::Open(dir.File("f"), File::Access::Read);
    ASSERT_TRUE(file);
    PatchPlan plan;
    plan.patches.push_back(c.patch);
    ASSERT_TRUE(TrimPatchesToChanges(*file, static_cast<std::int64_t>(kOld), plan)) << c.name;
    EXPECT_EQ(Ranges(plan), c.expected) << c.name;
  }
}

TEST(ApplyFilePatches, APlanThatChangesNoByteWritesNothing) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), OldBytes());
  struct stat before {};
  ASSERT_EQ(::stat(dir.File("f").c_str(), &before), 0);
  auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
  ASSERT_TRUE(file);
  PatchPlan plan;
  plan.patches.push_back(WholeWith({}));
  EXPECT_TRUE(ApplyFilePatches(*file, plan).ok());
  file->Close();
  struct stat after {};
  ASSERT_EQ(::stat(dir.File("f").c_str(), &after), 0);
  // Seconds and nanoseconds are both compared, since equal content alone would not reveal a
  // rewrite with the same bytes.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(test::ReadBytes(dir.File("f")), OldBytes());
}

TEST(ApplyFilePatches, APlanWithFewChangesGivesTheWholeNewImage) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), OldBytes());
  auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
  ASSERT_TRUE(file);
  PatchPlan plan;
  plan.patches.push_back(WholeWith({5, 40000}, 100));
  // Copied before the call, so the comparison does not depend on what applying does to the plan.
  const test::Bytes expected = plan.patches[0].bytes;
  EXPECT_TRUE(ApplyFilePatches(*file, plan).ok());
  file->Close();
  EXPECT_EQ(test::ReadBytes(dir.File("f")), expected);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f"});
}

}  // namespace
}  // namespace audioinfo
