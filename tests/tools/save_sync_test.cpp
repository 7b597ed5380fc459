// Durability as a setting: a save syncs what it must before it reports
// success, and `audioinfo write --no-sync` syncs nothing. Seen in the system
// calls the save makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// Counts calls in strace's text. The opening parenthesis ties a match to a call's name, and none
// of the four patterns occurs inside another, so fdatasync( is not counted as fsync( too.
int Syncs(const std::string& trace) {
  int count = 0;
  for (const char* call : {"fsync(", "fdatasync(", "sync_file_range(", "syncfs("}) {
    for (std::size_t at = trace.find(call); at != std::string::npos; at = trace.find(call, at + 1)) ++count;
  }
  return count;
}

// Runs each sample twice, with and without --no-sync, in a fresh folder each time so that both
// saves start from the same file.
TEST(SaveSync, ASaveSyncsUnlessToldNotTo) {
  if (!test::HaveTool("strace")) GTEST_SKIP() << "strace is not installed (scripts/packages/saves.txt)";
  struct Case {
    const char* sample;
    const char* fileName;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"mpeg25-layer3-mono.mp3", "a.mp3", {"--tag-version", "2", "--set", "infoTitle=synced"}},
      {"vorbis-mono.ogg", "a.ogg", {"--set", "infoTitle=synced"}},
      {"tone-tagged.wma", "a.wma", {"--set", "infoTitle=synced"}},
  };
  for (const Case& c : cases) {
    for (bool sync : {true, false}) {
      test::TempDir dir;
      const std::string path = dir.File(c.fileName);
      test::WriteBytes(path, test::ReadBytes(test::SamplesDir() + "/" + c.sample));
      std::vector<std::string> argv = {"strace", "-qq", "-o", dir.File("trace"), test::AudioinfoProgram(), "write", path};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      if (!sync) argv.push_back("--no-sync");
      test::Spawned run = test::Spawn(argv);
      // A failed save might stop before its syncs, and a count of 0 would then prove nothing.
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const test::Bytes trace = test::ReadBytes(dir.File("trace"));
      const int syncs = Syncs(std::string(trace.begin(), trace.end()));
      if (sync) {
        // A lower bound, so a save may sync more often.
        EXPECT_GE(syncs, 2) << c.fileName << ": the new file and its folder";
      } else {
        // Exact: one sync of any of the four kinds breaks the promise of --no-sync.
        EXPECT_EQ(syncs, 0) << c.fileName;
      }
    }
  }
}

}  // namespace
}  // namespace audioinfo
