// The ID3v2 rewrite when the system refuses: an unwritable folder, a
// read-only original, a file-size limit hit part-way. The original stays
// byte for byte and no temporary file is left.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "mpeg_fixture.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

constexpr uid_t kNobody = 65534;

// Runs the step in a child process, as an unprivileged user when the tests
// run as root (root passes every permission check). The child's exit status.
int InChild(const std::function<int()>& step, bool unprivileged) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (unprivileged && ::geteuid() == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(77);
    }
    ::_exit(step());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int WriteTitle(const std::string& path, int tagVersion) {
  AudioInformation2 o;
  o.put_mp3TagInfoVersion(static_cast<std::int16_t>(tagVersion));
  o.put_infoTitle(u"Changed");
  return o.SetAudioInformation(HostName(path)) == S_OK ? 0 : 1;
}

class RewriteFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder the unprivileged child may enter, holding the file's folder.
    ::chmod(dir_.path().c_str(), 0755);
    folder_ = dir_.File("music");
    ::mkdir(folder_.c_str(), 0755);
    path_ = folder_ + "/song.mp3";
    // No padding: the changed title does not fit, so the file is copied.
    original_ = Id3v2TagBytes(Id3v2TextFrame("TIT2", "O"), 0);
    Append(original_, Frames(FrameKind{}, 400));
    WriteBytes(path_, original_);
    GiveToChild(folder_);
    GiveToChild(path_);
  }
  void TearDown() override { ::chmod(folder_.c_str(), 0755); }

  static void GiveToChild(const std::string& path) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename());
    return names;
  }
  void ExpectUntouched(const char* what) {
    EXPECT_EQ(ReadBytes(path_), original_) << what;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"song.mp3"}) << what;
  }

  TempDir dir_;
  std::string folder_, path_;
  Bytes original_;
};

TEST_F(RewriteFaults, UnwritableFolder) {
  ::chmod(folder_.c_str(), 0555);
  int status = InChild([&] { return WriteTitle(path_, 2); }, true);
  if (status == 77) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(status, 0);
  ExpectUntouched("unwritable folder");
}

TEST_F(RewriteFaults, ReadOnlyOriginalInAnUnwritableFolder) {
  ::chmod(path_.c_str(), 0444);
  ::chmod(folder_.c_str(), 0555);
  int status = InChild([&] { return WriteTitle(path_, 2); }, true);
  if (status == 77) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(status, 0);
  ExpectUntouched("read-only original, unwritable folder");
}

TEST_F(RewriteFaults, ReadOnlyOriginalIsMadeWritableAndRewritten) {
  for (int version : {1, 2}) {
    WriteBytes(path_, original_);
    ::chmod(path_.c_str(), 0444);
    int status = InChild([&] { return WriteTitle(path_, version); }, true);
    if (status == 77) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(status, 0);
    AudioInformation2 o;
    ReadInto(o, path_, {true, version});
    EXPECT_EQ(Narrow(o.infoTitle()), "Changed") << version;
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "SetAudioInformation cleared the read-only mark";
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"song.mp3"});
  }
}

TEST_F(RewriteFaults, FileSizeLimitHitPartWay) {
  // The limit falls inside the copy of the audio, after the new tag.
  for (rlim_t limit : {rlim_t{0}, rlim_t{600}, rlim_t{40000}, static_cast<rlim_t>(original_.size() - 100)}) {
    int status = InChild(
        [&] {
          std::signal(SIGXFSZ, SIG_IGN);
          struct rlimit rl {limit, limit};
          if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return 78;
          return WriteTitle(path_, 2);
        },
        false);
    EXPECT_EQ(status, 0) << "limit " << limit;
    ExpectUntouched("file-size limit");
  }
}

}  // namespace
}  // namespace audioinfo::test
