// Files of another user under the names a save gives its side files (the
// undo journal, the replacement's short name), planted in a folder everyone
// may write: they are never applied, never removed, and never stop a save,
// which takes the second name; when both are taken the save says what is in
// the way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

constexpr uid_t kNobody = 65534;

bool Root() { return ::geteuid() == 0; }

std::string SideName(const std::string& folder, const std::string& file, const char* kind) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  char name[64];
  std::snprintf(name, sizeof name, "/.audioinfo-%llx.%s", static_cast<unsigned long long>(st.st_ino), kind);
  return folder + name;
}

// Another user's file under the name, with the given bytes.
void Plant(const std::string& name, const test::Bytes& bytes) {
  test::WriteBytes(name, bytes);
  ASSERT_EQ(::chown(name.c_str(), kNobody, kNobody), 0);
}

class SideFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Root()) GTEST_SKIP() << "needs root to plant another user's files";
    ::chmod(dir_.path().c_str(), 01777);
  }
  std::string Put(const char* sample, const char* name) {
    const std::string path = dir_.File(name);
    test::WriteBytes(path, test::ReadBytes(test::SamplesDir() + "/" + sample));
    return path;
  }
  test::Spawned Write(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {test::AudioinfoProgram(), "write", path};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::Spawn(argv);
  }
  test::TempDir dir_;
};

TEST_F(SideFiles, AnotherUsersFileUnderTheJournalsNameNeitherBlocksNorIsApplied) {
  const std::string path = Put("pcm-info-cues.wav", "song.wav");
  const std::string planted = SideName(dir_.path(), path, "undo");
  Plant(planted, {});
  test::Spawned run = Write(path, {"--set", "infoTitle=Saved"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  test::Spawned read = test::Spawn({test::AudioinfoProgram(), path});
  EXPECT_NE(read.out.find("Saved"), std::string::npos) << read.out;
  struct stat st {};
  ASSERT_EQ(::stat(planted.c_str(), &st), 0) << "the other user's file was removed";
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(dir_.Entries().size(), 2u) << "a journal was left";
}

TEST_F(SideFiles, AnotherUsersJournalIsNotRolledBack) {
  // A real journal, left by a save killed just before it removed it, then
  // handed to another user: no save of this user's made it as it now is.
  const std::string path = Put("pcm-info-cues.wav", "song.wav");
  const std::string journal = SideName(dir_.path(), path, "undo");
  test::Spawned killed = test::Spawn(test::Strace({"-qq", "-o", "/dev/null", "-e", "trace=unlink", "-e",
                                                   "inject=unlink:signal=KILL:when=1"},
                                                  {test::AudioinfoProgram(), "write", path, "--set", "infoTitle=Saved"}));
  ASSERT_FALSE(killed.exited);
  ASSERT_EQ(::chown(journal.c_str(), kNobody, kNobody), 0) << "no journal was left";
  const test::Bytes saved = test::ReadBytes(path);
  test::Spawned read = test::Spawn({test::AudioinfoProgram(), path});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(test::ReadBytes(path), saved) << "another user's journal was applied";
  EXPECT_EQ(dir_.Entries().size(), 2u);
}

TEST_F(SideFiles, BothJournalNamesTakenFailsSayingWhatIsInTheWay) {
  const std::string path = Put("pcm-info-cues.wav", "song.wav");
  Plant(SideName(dir_.path(), path, "undo"), {});
  Plant(SideName(dir_.path(), path, "2.undo"), {});
  const test::Bytes before = test::ReadBytes(path);
  test::Spawned run = Write(path, {"--set", "infoTitle=Saved"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("another user's file has the name of the undo journal"), std::string::npos) << run.err;
  EXPECT_EQ(test::ReadBytes(path), before);
}

TEST_F(SideFiles, AnotherUsersFileUnderTheReplacementsNameDoesNotBlock) {
  const std::string path = Put("mpeg25-layer3-mono.mp3", "song.mp3");
  const std::string planted = SideName(dir_.path(), path, "new");
  Plant(planted, {1, 2, 3});
  test::Spawned run = Write(path, {"--tag-version", "2", "--set", "infoComments=" + std::string(3000, 'x')});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(test::ReadBytes(planted), (test::Bytes{1, 2, 3}));
  EXPECT_EQ(dir_.Entries().size(), 2u);
}

}  // namespace
}  // namespace audioinfo
