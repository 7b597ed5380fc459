// Saves the system or the file rules out: `audioinfo write` exits 1 with
// the reason, the file stays byte for byte, and nothing is left beside it.
// The Python binding's side of the same saves is python/tests/test_saves.py.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// One row of the parameter table: which sample to copy, under which name, and the write arguments
// whose save must then fail. The tests of the fixture run once for each row.
struct Writer {
  const char* name;
  const char* sample;
  // The extension matters: a name like notes.txt is refused for its extension alone, before the
  // failure a test sets up could show.
  const char* fileName;
  std::vector<std::string> writeArgs;  // a save that grows the file or copies it
  bool reportsFailures;
  // Rows that leave it out get 0, the whole sample. It must not exceed the sample's size, as SetUp
  // subtracts it from an unsigned length.
  std::size_t trimTail = 0;  // bytes cut off the sample's end first (a tag, to make the save append one)
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside Writer. Without it a
// failure would print the struct's raw bytes.
void PrintTo(const Writer& w, std::ostream* out) { *out << w.name; }

const Writer kWriters[] = {
    {"Id3v2", "mpeg25-layer3-mono.mp3", "song.mp3", {"--tag-version", "2", "--set", "infoComments=" + std::string(3000, 'x')}, true},
    {"Id3v1", "mpeg25-layer3-mono.mp3", "song.mp3", {"--tag-version", "1", "--set", "infoTitle=Failed"}, true, 128},
    {"Wav", "pcm-info-cues.wav", "song.wav", {"--set", "infoTitle=A longer title than the sample's", "--cue", "9,0,x"}, true},
    {"Ogg", "vorbis-mono.ogg", "song.ogg", {"--set", "infoTitle=A title longer than the header pages hold"}, true},
    {"Mpc", "sv7-silence.mpc", "song.mpc", {"--set", "infoTitle=Failed"}, true, 128},
    {"Asf", "tone-tagged.wma", "song.wma", {"--set", "infoComments=" + std::string(3000, 'x')}, true},
};

class FailedSaves : public ::testing::TestWithParam<Writer> {
 protected:
  // A skip in SetUp also keeps the test's body from running.
  void SetUp() override {
    if (!GetParam().reportsFailures) GTEST_SKIP() << "this writer does not report its failures yet";
    sample_ = test::ReadBytes(test::SamplesDir() + "/" + GetParam().sample);
    sample_.resize(sample_.size() - GetParam().trimTail);
  }

  // Only builds the arguments; ExpectFails runs them.
  std::vector<std::string> Write(const std::string& path) {
    std::vector<std::string> argv = {test::AudioinfoProgram(), "write", path};
    argv.insert(argv.end(), GetParam().writeArgs.begin(), GetParam().writeArgs.end());
    return argv;
  }

  // Runs the save and checks what a failed save leaves.
  void ExpectFails(const std::string& folder, const std::string& path, const test::SpawnOptions& options,
                   const std::string& reason) {
    std::vector<std::string> before = Entries(folder);
    const test::Bytes bytes = test::ReadBytes(path);
    test::Spawned run = test::Spawn(Write(path), options);
    EXPECT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("audioinfo: " + path + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    // A save that could put the old bytes back leaves no journal for the
    // next open to find.
    EXPECT_EQ(Entries(folder), before) << "the failed save left something beside the file";
    // What the next open finds.
    test::Spawned next = test::Spawn({test::AudioinfoProgram(), path});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(test::ReadBytes(path), bytes) << "the file changed";
    EXPECT_EQ(Entries(folder), before) << "something was left beside the file";
  }

  // -A also shows names that start with a dot, so a hidden leftover counts. ls sorts its output,
  // which lets two listings be compared as they are.
  static std::vector<std::string> Entries(const std::string& folder) {
    test::Spawned ls = test::Spawn({"ls", "-A", folder});
    std::vector<std::string> names;
    std::istringstream lines(ls.out);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
  }

  test::Bytes sample_;
};

// The effective user, as that is the one permission checks go by.
bool Root() { return ::geteuid() == 0; }

// The sticky bit in 01777 lets everyone create files but only an owner replace or remove one. So
// neither writing in place nor renaming a copy over root's file can work.
TEST_P(FailedSaves, AnotherUsersFileInAFolderEveryoneMayWrite) {
  if (!Root()) GTEST_SKIP() << "needs root to save as another user";
  test::TempDir dir;
  const std::string path = dir.File(GetParam().fileName);
  test::WriteBytes(path, sample_);
  ::chmod(path.c_str(), 0644);
  ::chmod(dir.path().c_str(), 01777);
  test::SpawnOptions asNobody;
  asNobody.unprivileged = true;
  ExpectFails(dir.path(), path, asNobody, "Permission denied");
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Equal bytes would not show that a copy owned by the other user had taken the file's place.
  EXPECT_EQ(st.st_uid, 0u) << "the file is still root's";
  // The mask drops the file type: 0100644 becomes 0644.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_P(FailedSaves, AFileTheCallerMayNotWrite) {
  if (!Root()) GTEST_SKIP() << "needs root to save as another user";
  test::TempDir dir;
  const std::string path = dir.File(GetParam().fileName);
  test::WriteBytes(path, sample_);
  ::chmod(path.c_str(), 0444);
  ::chmod(dir.path().c_str(), 0755);
  test::SpawnOptions asNobody;
  asNobody.unprivileged = true;
  ExpectFails(dir.path(), path, asNobody, "Permission denied");
}

// The file itself is open to all (0666), but nothing can be created beside it, so a save that
// needs a journal or a copy there has to fail.
TEST_P(FailedSaves, AFolderTheCallerMayNotWrite) {
  if (!Root()) GTEST_SKIP() << "needs root to save as another user";
  test::TempDir dir;
  const std::string path = dir.File(GetParam().fileName);
  test::WriteBytes(path, sample_);
  ::chmod(path.c_str(), 0666);
  ::chmod(dir.path().c_str(), 0555);
  test::SpawnOptions asNobody;
  asNobody.unprivileged = true;
  ExpectFails(dir.path(), path, asNobody, "Permission denied");
}

// Needs no root. The limit holds for the offset a write reaches, not for the bytes written, so
// even a small tag at the end of the file runs into it.
TEST_P(FailedSaves, AFileSizeLimit) {
  test::TempDir dir;
  const std::string path = dir.File(GetParam().fileName);
  test::WriteBytes(path, sample_);
  test::SpawnOptions limited;
  // Below what a copy or a grown file needs.
  limited.fileSizeLimit = static_cast<std::int64_t>(sample_.size() / 2);
  ExpectFails(dir.path(), path, limited, "File too large");
}

// A small file system of its own, filled to the last block.
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::string& where) : where_(where) {
    ::mkdir(where.c_str(), 0777);
    // Mounting needs privileges. A refusal is kept in mounted_ and makes the test skip.
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=512k,mode=0777") == 0;
  }
  // MNT_DETACH takes the mount out of the tree even while something still uses it. This has to
  // happen before the folder around it is removed.
  ~FullFileSystem() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Flushing each block makes a full disk show at once: the failed flush marks the stream bad and
  // the next write ends the loop. At most 128 blocks of 4096 bytes fit in 512k. The filler stays,
  // so the space stays taken.
  void Fill() {
    std::ofstream filler(where_ + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }

 private:
  std::string where_;
  bool mounted_ = false;
};

TEST_P(FailedSaves, AFullFileSystem) {
  test::TempDir dir;
  // Declared after dir, so it is destroyed first and unmounts before the temporary folder goes.
  FullFileSystem disk(dir.File("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "can't mount a small file system here (no root); AFileSizeLimit stands in";
  const std::string path = dir.File("disk/") + GetParam().fileName;
  // The sample goes in before Fill, as there is no room for it afterwards.
  test::WriteBytes(path, sample_);
  disk.Fill();
  ExpectFails(dir.File("disk"), path, {}, "No space left on device");
}

// The row's name ends the test's name, as in Writers/FailedSaves.AFullFileSystem/Ogg, so names
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Writers, FailedSaves, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& param) { return std::string(param.param.name); });

// What the file holds rules the save out.
struct Refusal {
  const char* name;
  const char* fileName;
  test::Bytes bytes;
  const char* reason;
};

TEST(FailedSaves, FilesThatCantBeWritten) {
  test::Bytes avi = test::ReadBytes(test::SamplesDir() + "/pcm-audio.avi");
  // The header object claims a billion bytes.
  test::Bytes asf = test::ReadBytes(test::SamplesDir() + "/tone-tagged.wma");
  asf[16 + 3] = 0x3B;
  asf[16 + 2] = 0x9A;
  asf[16 + 1] = 0xCA;
  asf[16] = 0x00;
  // The data chunk claims more than the file holds.
  test::Bytes wav = test::ReadBytes(test::SamplesDir() + "/basic-tone.wav");
  wav[40 + 3] = 0x7F;
  const Refusal refusals[] = {
      {"an AVI file", "clip.avi", avi, "AVI files are read only"},
      {"a name of no format", "notes.txt", {1, 2, 3}, "the name's extension is not one of a format that can be written"},
      {"a damaged ASF header", "song.wma", asf, "nothing was written: the read found no WMA audio in the file"},
      {"a damaged data chunk", "song.wav", wav, "the data chunk runs past the RIFF chunk"},
      // Read by its content as WAV, and refused by the WAV writer as the same file named .wav is.
      {"a damaged WAV file named .mp3", "song.mp3", wav, "the data chunk runs past the RIFF chunk"},
  };
  for (const Refusal& r : refusals) {
    test::TempDir dir;
    const std::string path = dir.File(r.fileName);
    test::WriteBytes(path, r.bytes);
    test::Spawned run = test::Spawn({test::AudioinfoProgram(), "write", path, "--set", "infoTitle=x"});
    EXPECT_EQ(run.exitCode, 1) << r.name;
    EXPECT_NE(run.err.find("audioinfo: " + path + ": " + r.reason), std::string::npos) << r.name << ": " << run.err;
    EXPECT_EQ(test::ReadBytes(path), r.bytes) << r.name;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{r.fileName}) << r.name;
  }
}

}  // namespace
}  // namespace audioinfo
