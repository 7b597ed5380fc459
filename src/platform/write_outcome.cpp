/*
 * Builds the outcome for a failed system call; an empty operation leaves the system's message
 * standing alone.
 */
#include "platform/write_outcome.h"

#include <cstring>

namespace audioinfo {

WriteOutcome WriteOutcome::SystemError(int errnoValue, const std::string& operation) {
  std::string message = std::strerror(errnoValue);
  return {ErrFileAccess, errnoValue, operation.empty() ? message : operation + ": " + message};
}

}  // namespace audioinfo
