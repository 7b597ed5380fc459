/*
 * Runs a program in a forked child and returns how it ended, with both output streams. The child
 * sends its output to files in a scratch folder, applies the limits and then gives up root before
 * the exec; the parent waits and reads the files back. Files, unlike pipes, can't fill up and
 * block the child.
 */
#include "support/spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/test_files.h"

namespace audioinfo::test {
namespace {

std::string Slurp(const std::string& path) {
  Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

Spawned Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  // The folder goes when this function returns, so the output is read into the result before that.
  TempDir scratch;
  ::chmod(scratch.path().c_str(), 0777);
  const std::string out = scratch.File("out");
  const std::string err = scratch.File("err");
  pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    // Opened before the change of user, while the rights of the caller still hold.
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(126);
    // An ignored signal stays ignored across exec; a write past the limit then fails with EFBIG
    // instead of killing the program.
    if (options.ignoreFileSizeSignal) ::signal(SIGXFSZ, SIG_IGN);
    if (options.fileSizeLimit >= 0) {
      struct rlimit limit {};
      // The limit also holds for the two output files. Lowering the hard limit too keeps an
      // unprivileged program from raising it again.
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (options.unprivileged && ::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // The user must change last, because without root the groups can no longer be set.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return {};
  Spawned result;
  result.exited = WIFEXITED(status);
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = Slurp(out);
  result.err = Slurp(err);
  return result;
}

std::string AudioinfoProgram() { return std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo"; }

std::vector<std::string> Strace(const std::vector<std::string>& options, const std::vector<std::string>& command) {
  std::vector<std::string> argv = {"strace"};
  argv.insert(argv.end(), options.begin(), options.end());
  const char* asan = std::getenv("ASAN_OPTIONS");
  argv.push_back("-E");
  // Later options win, so the setting goes after the caller's own: "a=1" becomes
  // "a=1:detect_leaks=0".
  argv.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

}  // namespace audioinfo::test
