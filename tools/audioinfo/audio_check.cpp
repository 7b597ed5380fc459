/*
 * Tells why a file does not count as audio, or nothing when no objection is found. The evidence is
 * taken in order: the name's extension, the frequency the object already holds, then a fresh probe
 * of the content.
 */
#include "audio_check.h"

#include <fmt/format.h>

#include "command_line.h"
#include "core/format_registry.h"
#include "core/probes.h"
#include "platform/text.h"

namespace audioinfo::cli {
namespace {

// The last finding is the most particular: what made the reader give up.
std::optional<std::string> LastFinding(const std::vector<Finding>& findings) {
  if (findings.empty()) return std::nullopt;
  return findings.back().message;
}

}  // namespace

std::optional<std::string> NotAudioReason(const AudioInformation2& object, const std::string& file) {
  const AutomationString name = HostFileName(file);
  const FormatRow* row = FormatRowOfType(FormatTypeOfName(name));
  if (!row) {
    return "not audio of a known type: " +
           LastFinding(object.Findings()).value_or("the name's extension is not one of a known format");
  }
  // Must stay ahead of the frequency check: with WMA turned off, such a file gets no objection
  // even at frequency 0.
  if (row->type == FileTypeWma && !object.WmaFormatEnabled()) return std::nullopt;

  std::optional<std::string> reason;
  if (object.Frequency() <= 0) {
    reason = LastFinding(object.Findings());
    if (!reason) reason = "no audio stream was found";
  }
  // The probe has its own state, so its findings do not mix with the object's; a reason already
  // found skips it.
  AudioState probe;
  probe.diagnostics.Enable(true);
  if (!reason && RunProbe(probe, row->type, ToPath(name)) <= 0) {
    reason = LastFinding(probe.diagnostics.findings()).value_or("the content is not of this format");
  }
  if (!reason) return std::nullopt;
  return fmt::format("not {} audio: {}", row->name, *reason);
}

}  // namespace audioinfo::cli
