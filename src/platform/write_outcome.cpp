/*
 * Turns errno values into outcomes with a readable reason; the unsynced kind is built as a failure
 * first, then altered.
 */
#include "platform/write_outcome.h"

#include <cstring>

namespace audioinfo {

WriteOutcome WriteOutcome::SystemError(int errnoValue, const std::string& operation) {
  std::string message = std::strerror(errnoValue);
  return {ErrFileAccess, errnoValue, operation.empty() ? message : operation + ": " + message};
}

WriteOutcome WriteOutcome::SavedNotSynced(int errnoValue, const std::string& operation) {
  WriteOutcome outcome = SystemError(errnoValue, operation);
  // Zero here makes ok() true, while systemError still holds errnoValue for the caller.
  outcome.error = 0;
  outcome.notSynced = true;
  outcome.reason = "saved, but not synced: " + outcome.reason;
  return outcome;
}

}  // namespace audioinfo
