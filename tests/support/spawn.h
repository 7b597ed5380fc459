// Runs a program in a child process the way a fault test needs it: with its
// standard error kept, as another user, under a file-size limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audioinfo::test {

struct SpawnOptions {
  bool unprivileged = false;     // as nobody, when the tests run as root
  std::int64_t fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes; -1 leaves it
  bool ignoreFileSizeSignal = false;  // start with SIGXFSZ ignored, as Python does
};

struct Spawned {
  bool exited = false;   // false: killed by a signal (signal tells which)
  int exitCode = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

// argv[0] is looked up on PATH.
Spawned Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// The audioinfo program of this build.
std::string AudioinfoProgram();

// strace with its options, running the command. LeakSanitizer can't run
// under ptrace, so a sanitized command runs without it.
std::vector<std::string> Strace(const std::vector<std::string>& options, const std::vector<std::string>& command);

}  // namespace audioinfo::test
