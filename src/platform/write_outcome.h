// What a writer tells of a save: done, refused for what the file holds, or
// stopped by the operating system.
#pragma once

#include <string>
#include <utility>

#include "audioinfo/error_info.h"

namespace audioinfo {

struct WriteOutcome {
  int error = 0;        // 0, or the ComponentError the save fails with
  int systemError = 0;  // the errno value when the operating system refused
  std::string reason;   // one sentence, UTF-8; empty on success
  // The file holds the new state, but a sync or close after the commit point
  // (the rename, or the journal's removal) failed: it may not survive a
  // power loss. ok() still; reason and systemError tell what failed.
  bool notSynced = false;

  bool ok() const { return error == 0; }

  static WriteOutcome Success() { return {}; }
  // The file's content or type rules the save out ("no MPEG audio in this file").
  static WriteOutcome Refused(std::string why, int code = ErrFormatFile) { return {code, 0, std::move(why)}; }
  // A system call failed: the reason is the operation and the system's message.
  static WriteOutcome SystemError(int errnoValue, const std::string& operation);
  // Saved, but a sync after the commit point failed: "saved, but not synced: <operation>: <message>".
  static WriteOutcome SavedNotSynced(int errnoValue, const std::string& operation);
};

}  // namespace audioinfo
