#include "library/audio_check.h"

#include <fmt/format.h>

#include "platform/text/file_names.h"
#include "core/format_registry.h"

namespace audioinfo::cli {
namespace {

// The last finding is the most particular: what made the reader give up.
std::optional<std::string> LastFinding(const std::vector<Finding>& findings) {
  if (findings.empty()) return std::nullopt;
  return findings.back().message;
}

}  // namespace

std::optional<std::string> NotAudioReason(const AudioInformation2& object, const std::string& file) {
  const AutomationString name = FromPath(file);
  // The format the read took the content for, or else the extension's.
  const FormatRow* row = FormatRowOfType(object.Type());
  if (!row) row = FormatRowOfType(FormatTypeOfName(name));
  if (!row) {
    return "not audio of a known type: " +
           LastFinding(object.Findings()).value_or("the name's extension is not one of a known format");
  }
  if (row->type == FileTypeWma && !object.WmaFormatEnabled()) return std::nullopt;

  std::optional<std::string> reason;
  if (object.Frequency() <= 0) {
    reason = LastFinding(object.Findings());
    if (!reason) reason = "no audio stream was found";
  }
  // A reader that read what its type's probe would refuse says so; the
  // file is not probed again.
  for (const Finding& finding : object.Findings()) {
    if (!reason && finding.code == "probe-refuses") reason = finding.message;
  }
  if (!reason) return std::nullopt;
  return fmt::format("not {} audio: {}", row->name, *reason);
}

}  // namespace audioinfo::cli
