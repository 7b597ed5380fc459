// Saves killed or failed at every system call: strace stops `audioinfo
// write` at each call the save makes, with SIGKILL or with an error (EIO,
// ENOSPC or EACCES). After the next open by the component (a read by
// `audioinfo`), the file is byte for byte the old file or the new one, and
// nothing else is left in its folder; a save that reported success (or
// "saved, but not synced") left the new one, one that failed says why in
// the words of the error it met. The roll-back by the read that follows a
// killed save is failed the same way: it keeps the journal and prints no
// state until it could put the old file back.
//
// Only the save's calls are stopped: from where the dispatcher clears the
// read-only mark (a stat of the file by name) on, past the process's start
// and the read before the save, which change nothing. EIO goes only to
// writers that report their failures, and not into the calls of
// InjectsNoError. A save makes some 50 calls; both kinds of fault over every
// writer and path take about a minute of one core. A case with more calls than
// kMostPoints is sampled: every call that changes something on disk, and an
// even share of the others; AUDIOINFO_FAULT_ALL=1 runs every one. The
// errors take turns over the points (every third point gets each), or all
// three at every point with AUDIOINFO_FAULT_ALL=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

constexpr std::size_t kMostPoints = 100;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Calls whose injected error is no save's to handle: the kernel's brk has
// no errors to give (glibc's malloc takes any for a broken heap), and the
// calls that end the process return nothing. Under the sanitizers only the
// calls on files take errors: their runtime dies when the system refuses it
// memory, and probes memory through pipes (pipe2 and write).
bool InjectsNoError(const std::string& syscall) {
  if (syscall == "brk" || syscall == "exit" || syscall == "rt_sigreturn") return true;
  if (!kSanitized) return false;
  static const char* const kOnFiles[] = {"openat",   "read",      "pread64",  "pwrite64",  "close",  "newfstatat",
                                         "statx",    "lseek",     "ftruncate", "fsync",    "fdatasync", "flock",
                                         "rename",   "linkat",    "unlink",   "fchmod",    "fchown",  "chmod",
                                         "copy_file_range", "readlink", "getdents64"};
  for (const char* name : kOnFiles) {
    if (syscall == name) return false;
  }
  return true;
}

enum class SavePath { InPlace, ByCopy };

struct SaveCase {
  const char* name;
  const char* sample;  // in samples/
  const char* fileName;
  std::vector<std::string> writeArgs;
  SavePath path;          // the path the save takes, checked in its trace
  bool reportsFailures;   // the writer's outcome tells a failed save
  std::size_t trimTail = 0;  // bytes cut off the sample's end first (a tag, to make the save append one)
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

// One call of the save: the syscall's name and which of its calls it is.
struct Point {
  std::string syscall;
  int invocation = 0;
  std::string line;  // as the trace has it
};

// The errors a point gets: one in turn, or all of them.
std::vector<int> ErrorsFor(std::size_t point) {
  static const int kErrors[] = {EIO, ENOSPC, EACCES};
  if (std::getenv("AUDIOINFO_FAULT_ALL") != nullptr) return {EIO, ENOSPC, EACCES};
  return {kErrors[point % 3]};
}

const char* ErrnoName(int error) { return error == EIO ? "EIO" : error == ENOSPC ? "ENOSPC" : "EACCES"; }

std::vector<std::string> FailedAt(const Point& p, int error, const std::vector<std::string>& command) {
  return test::Strace({"-qq", "-o", "/dev/null", "-e", "trace=" + p.syscall, "-e",
                       "inject=" + p.syscall + ":error=" + ErrnoName(error) + ":when=" + std::to_string(p.invocation)},
                      command);
}

std::vector<std::string> KilledAt(const Point& p, const std::vector<std::string>& command) {
  return test::Strace({"-qq", "-o", "/dev/null", "-e", "trace=" + p.syscall, "-e",
                       "inject=" + p.syscall + ":signal=KILL:when=" + std::to_string(p.invocation)},
                      command);
}

bool StraceWorks() {
  if (!test::HaveTool("strace")) return false;
  test::Spawned probe = test::Spawn({"strace", "-qq", "-o", "/dev/null", "true"});
  return probe.exited && probe.exitCode == 0;
}

bool ChangesTheDisk(const std::string& syscall, const std::string& line) {
  static const char* const kChanging[] = {"write",  "pwrite64", "ftruncate", "fsync",    "fdatasync", "rename",
                                          "renameat", "renameat2", "link",   "linkat",   "unlink",    "unlinkat",
                                          "flock",  "fchmod",   "fchown",    "chmod",    "copy_file_range", "close"};
  for (const char* name : kChanging) {
    if (syscall == name) return true;
  }
  return (syscall == "openat" || syscall == "open") &&
         (line.find("O_CREAT") != std::string::npos || line.find("O_TMPFILE") != std::string::npos ||
          line.find("O_RDWR") != std::string::npos || line.find("O_WRONLY") != std::string::npos);
}

class SaveFaults : public ::testing::TestWithParam<SaveCase> {
 protected:
  void SetUp() override {
    if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or can't trace here (scripts/packages/saves.txt)";
    old_ = test::ReadBytes(test::SamplesDir() + "/" + GetParam().sample);
    old_.resize(old_.size() - GetParam().trimTail);
  }

  // A fresh folder holding the old file; the path of the file.
  std::string Fresh(test::TempDir& dir) {
    std::string path = dir.File(GetParam().fileName);
    test::WriteBytes(path, old_);
    return path;
  }

  std::vector<std::string> WriteCommand(const std::string& path) {
    std::vector<std::string> argv = {test::AudioinfoProgram(), "write", path};
    argv.insert(argv.end(), GetParam().writeArgs.begin(), GetParam().writeArgs.end());
    return argv;
  }

  // The calls of an undisturbed save, from the read of the file on, and
  // where the save itself starts among them.
  void Trace(std::vector<Point>& points, std::vector<bool>& changing, std::size_t& saveStart) {
    test::TempDir dir;
    const std::string path = Fresh(dir);
    TraceOf(WriteCommand(path), path, dir, points, changing, &saveStart);
    new_ = test::ReadBytes(path);
    ASSERT_NE(new_, old_) << "the save changes nothing";
    bool journaled = false;
    for (const Point& p : points) journaled = journaled || p.line.find(".undo\", O_RDWR|O_CREAT") != std::string::npos;
    ASSERT_EQ(journaled, GetParam().path == SavePath::InPlace) << "the save took another path than the case's";
  }

  // The calls a command makes from its first touch of the file on; where the
  // save starts among them, when asked.
  static void TraceOf(const std::vector<std::string>& command, const std::string& path, const test::TempDir& dir,
                      std::vector<Point>& points, std::vector<bool>& changing, std::size_t* saveStart) {
    test::Spawned traced = test::Spawn(test::Strace({"-qq", "-o", dir.File("trace")}, command));
    ASSERT_TRUE(traced.exited && traced.exitCode == 0) << traced.err;
    const test::Bytes log = test::ReadBytes(dir.File("trace"));
    std::istringstream lines(std::string(log.begin(), log.end()));
    std::map<std::string, int> calls;
    const std::string quoted = "\"" + path + "\"";
    bool started = false;
    if (saveStart) *saveStart = 0;
    for (std::string line; std::getline(lines, line);) {
      auto paren = line.find('(');
      if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) continue;
      const std::string syscall = line.substr(0, paren);
      const int invocation = ++calls[syscall];
      // The file's name in execve's arguments is no touch of the file.
      started = started || (syscall != "execve" && line.find(quoted) != std::string::npos);
      if (!started || syscall == "exit_group") continue;
      if (saveStart && *saveStart == 0 && syscall == "newfstatat" &&
          line.find("(AT_FDCWD, " + quoted) != std::string::npos && line.find(", 0) = ") != std::string::npos) {
        *saveStart = points.size();
      }
      points.push_back({syscall, invocation, line});
      changing.push_back(ChangesTheDisk(syscall, line));
    }
    if (saveStart) {
      ASSERT_GT(*saveStart, 0u) << "no save found in the trace";
    }
    ::unlink(dir.File("trace").c_str());
  }

  // The points a run covers: all of them, or those that change the disk and
  // an even share of the rest.
  static std::vector<std::size_t> Sample(std::size_t from, std::size_t to, const std::vector<bool>& changing) {
    std::vector<std::size_t> chosen;
    std::size_t others = 0;
    for (std::size_t i = from; i < to; ++i) others += changing[i] ? 0 : 1;
    const bool all = std::getenv("AUDIOINFO_FAULT_ALL") != nullptr || to - from <= kMostPoints;
    const std::size_t budget = kMostPoints > to - from - others ? kMostPoints - (to - from - others) : 1;
    const std::size_t stride = all ? 1 : std::max<std::size_t>(1, (others + budget - 1) / budget);
    std::size_t other = 0;
    for (std::size_t i = from; i < to; ++i) {
      if (all || changing[i] || other++ % stride == 0) chosen.push_back(i);
    }
    return chosen;
  }

  // After the next open, the file is the old or the new one and stands alone.
  void ExpectOldOrNew(const test::TempDir& dir, const std::string& path, const std::string& what, bool mustBeNew) {
    test::Spawned next = test::Spawn({test::AudioinfoProgram(), path});
    EXPECT_TRUE(next.exited && next.exitCode == 0) << what << ": the next read failed: " << next.err;
    const test::Bytes now = test::ReadBytes(path);
    if (mustBeNew) {
      EXPECT_TRUE(now == new_) << what << ": the save said it succeeded, but the file is not the new one";
    } else {
      EXPECT_TRUE(now == old_ || now == new_) << what << ": the file is neither the old nor the new one";
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{GetParam().fileName}) << what;
  }

  // The call at which an undisturbed save removes its journal.
  void JournalRemoval(Point& at) {
    std::vector<Point> points;
    std::vector<bool> changing;
    std::size_t saveStart = 0;
    ASSERT_NO_FATAL_FAILURE(Trace(points, changing, saveStart));
    const Point* found = nullptr;
    for (std::size_t i = saveStart; i < points.size(); ++i) {
      if (points[i].syscall == "unlink" && points[i].line.find(".undo\"") != std::string::npos &&
          points[i].line.find(" = 0") != std::string::npos) {
        found = &points[i];
      }
    }
    ASSERT_NE(found, nullptr) << "no journal removed in the trace";
    at = *found;
  }

  // The state a kill just before the journal goes leaves (the new file and
  // its journal): made afresh for every run, as the journal is named after
  // the file's identity. The file's path.
  std::string KilledBeforeTheJournalGoes(test::TempDir& dir, const Point& journalGoes) {
    const std::string path = Fresh(dir);
    test::Spawned killed = test::Spawn(KilledAt(journalGoes, WriteCommand(path)));
    EXPECT_FALSE(killed.exited) << "the save was not killed where planned";
    EXPECT_EQ(dir.Entries().size(), 2u) << "no journal beside the file";
    return path;
  }

  test::Bytes old_, new_;
};

TEST_P(SaveFaults, AKillAtAnyCallLeavesTheOldOrTheNewFile) {
  std::vector<Point> points;
  std::vector<bool> changing;
  std::size_t saveStart = 0;
  ASSERT_NO_FATAL_FAILURE(Trace(points, changing, saveStart));
  int killed = 0;
  const std::vector<std::size_t> chosen = Sample(saveStart, points.size(), changing);
  for (std::size_t i : chosen) {
    const Point& p = points[i];
    test::TempDir dir;
    const std::string path = Fresh(dir);
    test::Spawned run = test::Spawn(KilledAt(p, WriteCommand(path)));
    killed += run.exited ? 0 : 1;
    const std::string what = "killed at " + p.syscall + " #" + std::to_string(p.invocation);
    ExpectOldOrNew(dir, path, what, run.exited && run.exitCode == 0);
    if (HasFailure()) return;
  }
  EXPECT_GE(killed * 10, static_cast<int>(chosen.size()) * 9) << "most runs must have been killed where planned";
  RecordProperty("points", static_cast<int>(chosen.size()));
}

// A save in place killed when its file is wholly new but its journal is
// still there leaves the roll-back to the next open; a kill at any call of
// that roll-back leaves it to the open after.
TEST_P(SaveFaults, AKillDuringTheRollBackLeavesTheOldFile) {
  if (GetParam().path == SavePath::ByCopy) GTEST_SKIP() << "a save by copy: no journal to roll back";
  Point journalGoes;
  ASSERT_NO_FATAL_FAILURE(JournalRemoval(journalGoes));
  auto dead = [&](test::TempDir& dir) { return KilledBeforeTheJournalGoes(dir, journalGoes); };
  std::vector<Point> recovery;
  std::vector<bool> recoveryChanging;
  {
    test::TempDir dir;
    const std::string path = dead(dir);
    TraceOf({test::AudioinfoProgram(), path}, path, dir, recovery, recoveryChanging, nullptr);
    ASSERT_EQ(test::ReadBytes(path), old_) << "the open rolled the file back";
  }
  for (std::size_t i : Sample(0, recovery.size(), recoveryChanging)) {
    const Point& p = recovery[i];
    test::TempDir dir;
    const std::string path = dead(dir);
    test::Spawned run = test::Spawn(KilledAt(p, {test::AudioinfoProgram(), path}));
    const std::string what = "roll-back killed at " + p.syscall + " #" + std::to_string(p.invocation);
    test::Spawned next = test::Spawn({test::AudioinfoProgram(), path});
    EXPECT_EQ(next.exitCode, 0) << what << ": " << next.err;
    EXPECT_TRUE(test::ReadBytes(path) == old_) << what << ": the file is not the old one";
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{GetParam().fileName}) << what;
    if (HasFailure()) return;
  }
}

TEST_P(SaveFaults, AnErrorAtAnyCallOfTheSaveFailsItCleanly) {
  if (!GetParam().reportsFailures) GTEST_SKIP() << "this writer does not report its failures yet";
  std::vector<Point> points;
  std::vector<bool> changing;
  std::size_t saveStart = 0;
  ASSERT_NO_FATAL_FAILURE(Trace(points, changing, saveStart));
  for (std::size_t i : Sample(saveStart, points.size(), changing)) {
    const Point& p = points[i];
    if (InjectsNoError(p.syscall)) continue;
    for (int error : ErrorsFor(i)) {
      test::TempDir dir;
      const std::string path = Fresh(dir);
      test::Spawned run = test::Spawn(FailedAt(p, error, WriteCommand(path)));
      const std::string what = std::string(ErrnoName(error)) + " at " + p.syscall + " #" + std::to_string(p.invocation);
      ASSERT_TRUE(run.exited && (run.exitCode == 0 || run.exitCode == 1 || run.exitCode == 3)) << what << ": " << run.err;
      if (run.exitCode == 1 && p.syscall != "write") {
        // The reason is the system's, never a verdict on the file's content.
        EXPECT_NE(run.err.find("audioinfo: " + path + ": "), std::string::npos) << what << ": no reason given";
        EXPECT_NE(run.err.find(std::strerror(error)), std::string::npos) << what << ": " << run.err;
      }
      if (run.exitCode == 3) {
        EXPECT_NE(run.err.find("saved, but not synced: "), std::string::npos) << what << ": " << run.err;
      }
      ExpectOldOrNew(dir, path, what, run.exitCode == 0 || run.exitCode == 3);
      if (HasFailure()) return;
    }
  }
}

// The last sync of a save comes after its commit point (the rename of the
// new file, or the removal of the journal): when it fails, the file is the
// new one and the save says "saved, but not synced" with exit status 3,
// never success and never a failed save.
TEST_P(SaveFaults, AFailedSyncAfterTheCommitIsToldAsNotSynced) {
  std::vector<Point> points;
  std::vector<bool> changing;
  std::size_t saveStart = 0;
  ASSERT_NO_FATAL_FAILURE(Trace(points, changing, saveStart));
  const Point* commit = nullptr;
  const Point* lastSync = nullptr;
  for (std::size_t i = saveStart; i < points.size(); ++i) {
    const Point& p = points[i];
    if ((p.syscall == "rename" || (p.syscall == "unlink" && p.line.find(".undo\"") != std::string::npos)) &&
        p.line.find(" = 0") != std::string::npos) {
      commit = &p;
      lastSync = nullptr;
    }
    if (commit && (p.syscall == "fsync" || p.syscall == "fdatasync")) lastSync = &p;
  }
  ASSERT_NE(commit, nullptr) << "no commit point in the trace";
  ASSERT_NE(lastSync, nullptr) << "no sync after the commit point";
  test::TempDir dir;
  const std::string path = Fresh(dir);
  test::Spawned run = test::Spawn(FailedAt(*lastSync, EIO, WriteCommand(path)));
  const std::string what = "EIO at " + lastSync->syscall + " #" + std::to_string(lastSync->invocation);
  EXPECT_TRUE(run.exited && run.exitCode == 3) << what << ": exit " << run.exitCode << ": " << run.err;
  EXPECT_NE(run.err.find("saved, but not synced: "), std::string::npos) << what << ": " << run.err;
  EXPECT_TRUE(test::ReadBytes(path) == new_) << what << ": the file is not the new one";
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{GetParam().fileName}) << what;
}

// A save in place killed with its journal still there, then an error at any
// call of the read that follows: that read either rolls the file back or
// fails, keeps the journal and prints nothing of the file; the next read
// rolls back.
TEST_P(SaveFaults, AnErrorDuringTheRollBackKeepsTheJournal) {
  if (GetParam().path == SavePath::ByCopy) GTEST_SKIP() << "a save by copy: no journal to roll back";
  Point journalGoes;
  ASSERT_NO_FATAL_FAILURE(JournalRemoval(journalGoes));
  auto dead = [&](test::TempDir& dir) { return KilledBeforeTheJournalGoes(dir, journalGoes); };
  std::vector<Point> recovery;
  std::vector<bool> recoveryChanging;
  {
    test::TempDir dir;
    const std::string path = dead(dir);
    TraceOf({test::AudioinfoProgram(), "--json", path}, path, dir, recovery, recoveryChanging, nullptr);
    ASSERT_EQ(test::ReadBytes(path), old_) << "the open rolled the file back";
  }
  for (std::size_t i : Sample(0, recovery.size(), recoveryChanging)) {
    const Point& p = recovery[i];
    if (InjectsNoError(p.syscall) || p.syscall == "write") continue;  // write: the output's, not the roll-back's
    for (int error : ErrorsFor(i)) {
      test::TempDir dir;
      const std::string path = dead(dir);
      test::Spawned run = test::Spawn(FailedAt(p, error, {test::AudioinfoProgram(), "--json", path}));
      const std::string what =
          std::string(ErrnoName(error)) + " in the roll-back at " + p.syscall + " #" + std::to_string(p.invocation);
      ASSERT_TRUE(run.exited) << what << ": " << run.err;
      if (run.exitCode == 0) {
        EXPECT_TRUE(test::ReadBytes(path) == old_) << what << ": the read succeeded on a file not rolled back";
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{GetParam().fileName}) << what;
      } else {
        // Failed before the roll-back was done (the journal stays), or after it.
        EXPECT_TRUE(dir.Entries().size() == 2u || test::ReadBytes(path) == old_)
            << what << ": the journal is gone, the file not rolled back";
        // A failed read's line: its error, and nothing of the file.
        EXPECT_EQ(run.out.find("\"hresult\": 0,"), std::string::npos) << what << ": " << run.out;
        EXPECT_NE(run.out.find("\"Frequency\": 0,"), std::string::npos) << what << ": a state was printed: " << run.out;
      }
      test::Spawned next = test::Spawn({test::AudioinfoProgram(), path});
      EXPECT_EQ(next.exitCode, 0) << what << ": " << next.err;
      EXPECT_TRUE(test::ReadBytes(path) == old_) << what << ": the file is not the old one";
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{GetParam().fileName}) << what;
      if (HasFailure()) return;
    }
  }
}

const std::string kLongText(3000, 'x');
const std::string kLongerText(20000, 'x');  // more than a FLAC file's padding holds

// Every writer and every path its save can take.
const SaveCase kCases[] = {
    {"Id3v2InPlace", "mpeg25-layer3-mono.mp3", "song.mp3", {"--tag-version", "2", "--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
    {"Id3v2Grown", "mpeg25-layer3-mono.mp3", "song.mp3", {"--tag-version", "2", "--set", "infoComments=" + kLongText}, SavePath::ByCopy, true},
    {"Id3v1InPlace", "mpeg25-layer3-mono.mp3", "song.mp3", {"--tag-version", "1", "--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
    {"Id3v1Appended", "mpeg25-layer3-mono.mp3", "song.mp3", {"--tag-version", "1", "--set", "infoTitle=Faulted"}, SavePath::InPlace, true, 128},
    {"BothTagsInPlace", "mpeg25-layer3-mono.mp3", "song.mp3", {"--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
    {"OggInPlace", "vorbis-mono.ogg", "song.ogg", {"--set", "infoTitle=Short"}, SavePath::InPlace, true},
    {"OggByCopy", "vorbis-mono.ogg", "song.ogg", {"--set", "infoTitle=A title longer than any the sample has"}, SavePath::ByCopy, true},
    {"AsfInPlace", "tone-tagged.wma", "song.wma", {"--set", "infoTitle=Short"}, SavePath::InPlace, true},
    {"AsfByCopy", "tone-tagged.wma", "song.wma", {"--set", "infoComments=" + kLongText}, SavePath::ByCopy, true},
    {"WavGrown", "pcm-info-cues.wav", "song.wav", {"--set", "infoTitle=A longer title than the sample's", "--cue", "9,0,x"}, SavePath::InPlace, true},
    {"WavShrunk", "pcm-info-cues.wav", "song.wav", {"--clear-cues"}, SavePath::InPlace, true},
    {"MpcInPlace", "sv7-silence.mpc", "song.mpc", {"--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
    {"MpcAppended", "sv7-silence.mpc", "song.mpc", {"--set", "infoTitle=Faulted"}, SavePath::InPlace, true, 128},
    {"Mp4InPlace", "aac-mutagen-tagged.m4a", "song.m4a", {"--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
    {"Mp4ByCopy", "aac-mutagen-tagged.m4a", "song.m4a", {"--set", "infoComments=" + kLongText}, SavePath::ByCopy, true},
    {"Mp4MoovGrownAtTheEnd", "aac-moov-at-end.m4a", "song.m4a", {"--set", "infoComments=" + kLongText}, SavePath::InPlace, true},
    {"FlacInPlace", "flac-stereo.flac", "song.flac", {"--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
    {"FlacByCopy", "flac-stereo.flac", "song.flac", {"--set", "infoComments=" + kLongerText}, SavePath::ByCopy, true},
    {"OpusInPlace", "opus-stereo.opus", "song.opus", {"--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
    {"OpusByCopy", "opus-stereo.opus", "song.opus", {"--set", "infoComments=" + kLongText}, SavePath::ByCopy, true},
    {"AiffInPlace", "aiff-id3-markers.aiff", "song.aiff", {"--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
    {"WavPackInPlace", "wavpack-apev2.wv", "song.wv", {"--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
    {"ApeInPlace", "monkey-built-apev2.ape", "song.ape", {"--set", "infoTitle=Faulted"}, SavePath::InPlace, true},
};

INSTANTIATE_TEST_SUITE_P(Writers, SaveFaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SaveCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace audioinfo
