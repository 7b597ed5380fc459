// Findings: what a read or a write skipped, clamped, resynchronised or
// refused, and why a file gave no result. They never change a property or
// an HRESULT; a host that asks for them gets the findings of the object's
// last call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace audioinfo {

struct Finding {
  std::string code;          // stable and short: "chunk-overrun", "no-mpeg-frame"
  std::int64_t offset = -1;  // the byte in the file it concerns, -1 when none
  std::string message;       // one sentence, UTF-8
};

// Collects findings while it is enabled; while it is not, noting one costs
// a test of a flag and its message is never made.
class Diagnostics {
 public:
  // One call of a damaged file could otherwise note a finding per frame.
  static constexpr std::size_t kMaxFindings = 256;

  bool enabled() const { return enabled_; }
  void Enable(bool on) { enabled_ = on; }
  void Clear() {
    findings_.clear();
    dropped_ = 0;
  }

  void Note(std::string_view code, std::int64_t offset, std::string_view message) {
    if (enabled_) Add(code, offset, std::string(message));
  }
  // The message is made only when the finding is kept.
  template <typename MakeMessage, std::enable_if_t<std::is_invocable_v<MakeMessage&>, int> = 0>
  void Note(std::string_view code, std::int64_t offset, MakeMessage&& makeMessage) {
    if (enabled_) Add(code, offset, std::string(makeMessage()));
  }

  const std::vector<Finding>& findings() const { return findings_; }
  // Findings not kept beyond kMaxFindings.
  std::size_t dropped() const { return dropped_; }

 private:
  void Add(std::string_view code, std::int64_t offset, std::string message) {
    if (findings_.size() >= kMaxFindings) {
      ++dropped_;
      return;
    }
    findings_.push_back(Finding{std::string(code), offset, std::move(message)});
  }

  bool enabled_ = false;
  std::vector<Finding> findings_;
  std::size_t dropped_ = 0;
};

}  // namespace audioinfo
