#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command_line.h"

namespace audioinfo::cli {
namespace {

int firstOutputError = 0;

}  // namespace

bool WriteOutput(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
  if (firstOutputError == 0) firstOutputError = errno != 0 ? errno : EIO;
  return false;
}

int FinishOutput(int status) {
  errno = 0;
  // What a library wrote straight to the stream is flushed with the rest;
  // a failure the stream noted without a reason at hand is an I/O error.
  const bool flushed = std::fflush(stdout) == 0;
  if (!flushed && firstOutputError == 0) firstOutputError = errno != 0 ? errno : EIO;
  if (std::ferror(stdout) && firstOutputError == 0) firstOutputError = EIO;
  if (firstOutputError == 0) return status;
  std::fprintf(stderr, "audioinfo: writing the output: %s\n", std::strerror(firstOutputError));
  return status != kExitOk ? status : kExitFailure;
}

}  // namespace audioinfo::cli
