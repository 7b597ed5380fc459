// What `audioinfo write` does beyond the object's save: durability as a
// setting (a save syncs what it must before it reports success, and
// --no-sync syncs nothing), names of any length, and a read of only what the
// save writes. Seen in the system calls the save makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/mpeg_builder.h"
#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// Counts calls by searching the trace text. The names cannot match inside one another:
// "fdatasync(" does not contain "fsync(", so each call adds one. The open parenthesis also keeps a
// line that strace prints when it resumes an interrupted call from being counted again.
int Syncs(const std::string& trace) {
  int count = 0;
  for (const char* call : {"fsync(", "fdatasync(", "sync_file_range(", "syncfs("}) {
    for (std::size_t at = trace.find(call); at != std::string::npos; at = trace.find(call, at + 1)) ++count;
  }
  return count;
}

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
      // A fresh folder for every pass, so the run with --no-sync starts from the unsaved sample
      // and not from the file the synced run left behind.
      test::TempDir dir;
      const std::string path = dir.File(c.fileName);
      test::WriteBytes(path, test::ReadBytes(test::SamplesDir() + "/" + c.sample));
      std::vector<std::string> write = {test::AudioinfoProgram(), "write", path};
      write.insert(write.end(), c.args.begin(), c.args.end());
      if (!sync) write.push_back("--no-sync");
      // With -o the trace goes to a file of its own, which leaves run.err holding the program's
      // messages for the assertion below.
      test::Spawned run = test::Spawn(test::Strace({"-qq", "-o", dir.File("trace")}, write));
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const test::Bytes trace = test::ReadBytes(dir.File("trace"));
      const int syncs = Syncs(std::string(trace.begin(), trace.end()));
      if (sync) {
        // A lower bound, since a save may sync more often than this. The count does not tell which
        // descriptor was synced.
        EXPECT_GE(syncs, 2) << c.fileName << ": the new file and its folder";
      } else {
        EXPECT_EQ(syncs, 0) << c.fileName;
      }
    }
  }
}

TEST(Write, SavesAFileOfTheLongestNameTheFolderTakes) {
  // 251 letters and the four of ".mp3" make 255, the longest name common Linux file systems
  // accept. A temporary name formed by adding anything to this one would be refused.
  const std::string name = std::string(251, 'n') + ".mp3";
  for (const char* version : {"1", "2"}) {
    test::TempDir dir;
    const std::string path = dir.File(name);
    test::WriteBytes(path, test::ReadBytes(test::SamplesDir() + "/mpeg25-layer3-mono.mp3"));
    test::Spawned run = test::Spawn({test::AudioinfoProgram(), "write", path, "--tag-version", version, "--set",
                                     "infoTitle=Long name"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    test::Spawned read = test::Spawn({test::AudioinfoProgram(), "--json", "--tag-version", version, path});
    EXPECT_NE(read.out.find("\"infoTitle\": \"Long name\""), std::string::npos) << read.out;
    // Exactly one entry: the file kept its name and no temporary file stayed beside it.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
  }
}

// The bytes the process reads with read and pread, from its trace.
std::int64_t BytesRead(const std::string& trace) {
  std::int64_t total = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 tests only the start of the line, so other calls are skipped.
    if (line.rfind("read(", 0) != 0 && line.rfind("pread64(", 0) != 0) continue;
    // The last " = " is the one before the result, because the data strace prints may hold one
    // too: read(3, "a = b", 5) = 5 must give 5.
    auto equals = line.rfind(" = ");
    // A failed call returns -1, which counts as zero so that it does not lower the total.
    if (equals != std::string::npos) total += std::max<std::int64_t>(0, std::stoll(line.substr(equals + 3)));
  }
  return total;
}

TEST(Write, ReadsOnlyWhatItWrites) {
  if (!test::HaveTool("strace")) GTEST_SKIP() << "strace is not installed (scripts/packages/saves.txt)";
  // Eight megabytes of frames: the walk over every frame would read them all.
  test::TempDir dir;
  const std::string path = dir.File("long.mp3");
  // The shifts group from the left: 8 << 20 is 8388608, and >> 9 makes that 16384.
  test::WriteBytes(path, test::Frames(test::FrameKind{}, 8 << 20 >> 9));
  // The file is not rewritten between passes, so version 2 is saved into the file that already
  // went through the version 1 save.
  for (const char* version : {"1", "2"}) {
    test::Spawned run = test::Spawn(test::Strace(
        {"-qq", "-e", "trace=read,pread64", "-o", dir.File("trace")},
        {test::AudioinfoProgram(), "write", path, "--tag-version", version, "--set", "infoTitle=Fast"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const test::Bytes trace = test::ReadBytes(dir.File("trace"));
    // The limit is 2097152 bytes, a quarter of the eight megabytes. It leaves room for what the
    // process reads while starting, which the trace counts as well.
    EXPECT_LT(BytesRead(std::string(trace.begin(), trace.end())), 2 << 20) << "ID3v" << version;
  }
}

}  // namespace
}  // namespace audioinfo
