// audioinfo write FILE... [options]: reads each file, applies the changes to
// the object and writes it back with SaveAudioInformation, which says when
// the file could not be saved. Every change is checked before any file is
// read.
#include <iostream>

#include <fmt/format.h>

#include "audioinfo/audio_state.h"
#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "file_arguments.h"
#include "core/dispatch.h"
#include "model/read_snapshot.h"
#include "property_settings.h"

namespace audioinfo::cli {
namespace {

// One --cue POSITION[,LENGTH[,LABEL[,NOTE[,TEXT]]]]; texts not given are absent.
struct Cue {
  std::int32_t position = 0;
  std::int32_t length = 0;
  AutomationString label, note, text;
};

// Positions and lengths are sample frames: 0 to the largest 32-bit number.
bool ParseFrames(const std::string& text, std::int32_t& frames) {
  long long number = 0;
  if (!ParseDecimal(text, number) || number < 0 || number > INT32_MAX) return false;
  frames = static_cast<std::int32_t>(number);
  return true;
}

std::optional<Cue> ParseCue(const std::string& spec) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 4) {
    auto comma = spec.find(',', start);
    if (comma == std::string::npos) break;
    parts.push_back(spec.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(spec.substr(start));
  Cue cue;
  if (!ParseFrames(parts[0], cue.position)) return std::nullopt;
  if (parts.size() > 1 && !ParseFrames(parts[1], cue.length)) return std::nullopt;
  auto text = [&](std::size_t i) { return i < parts.size() ? HostString(parts[i]) : AutomationString(); };
  cue.label = text(2);
  cue.note = text(3);
  cue.text = text(4);
  return cue;
}

struct WriteOptions {
  std::vector<std::string> files;
  std::string tagVersion = "auto";
  bool diagnostics = false;
  std::vector<std::string> settings;
  bool clearCues = false;
  std::vector<std::string> cues;
  bool noSync = false;
  bool ignoreUnsupported = false;
};

struct Changes {
  std::vector<PropertySetting> settings;
  std::vector<Cue> cues;
};

// The changes the file's format can't store, each named with why; none
// with --ignore-unsupported (the save then drops them, and says so in its
// findings).
std::vector<std::string> WhatCantBeStored(const AudioInformation2& object, const WriteOptions& options,
                                          const Changes& changes, const std::string& file) {
  std::vector<std::string> refused;
  if (options.ignoreUnsupported) return refused;
  const SaveLimits limits = SaveLimitsOf(object.state(), HostFileName(file));
  for (const PropertySetting& setting : changes.settings) {
    const std::optional<InfoField> field = InfoFieldOfProperty(setting.putter->name);
    if (field && limits.fieldsNotHeld.test(static_cast<std::size_t>(*field))) {
      refused.push_back(fmt::format("--set {}: {} files as saved hold no such field; nothing was written "
                                    "(--ignore-unsupported writes the rest)", setting.putter->name, limits.formatName));
    }
  }
  if (!changes.cues.empty() && limits.cuesNotHeld) {
    refused.push_back(fmt::format("--cue: {} files hold no cue points; nothing was written "
                                  "(--ignore-unsupported writes the rest)", limits.formatName));
  }
  return refused;
}

int RunWrite(const WriteOptions& options, const Changes& changes, const std::string& file) {
  AudioInformation2 object;
  ApplyTagVersion(object, options.tagVersion);
  object.put_DiagnosticsEnabled(options.diagnostics);
  // A write reads only what it writes: the MPEG walk's results are not saved.
  object.put_mp3FastAnalysis(1);
  object.put_SyncOnSave(!options.noSync);
  HRESULT hr = object.GetAudioInformation(HostFileName(file));
  if (Failed(hr)) {
    ReportFailure(file, ErrorMessage(hr));
    return kExitFailure;
  }
  if (std::vector<std::string> refused = WhatCantBeStored(object, options, changes, file); !refused.empty()) {
    for (const std::string& why : refused) ReportFailure(file, why);
    return kExitUsage;
  }
  for (const PropertySetting& setting : changes.settings) ApplyPropertySetting(object, setting);
  if (options.clearCues) {
    while (object.cueCount() > 0) object.DeleteCue();
  }
  for (const Cue& cue : changes.cues) {
    object.InsertCue(cue.position, cue.length, cue.label, cue.note, cue.text);
  }
  hr = object.SaveAudioInformation(HostFileName(file));
  if (options.diagnostics) std::cerr << FindingsText(object);
  if (Failed(hr)) {
    ReportFailure(file, ErrorMessage(hr));
    return kExitFailure;
  }
  if (hr == kSavedNotSynced) {
    ReportFailure(file, "warning: " + ErrorMessage(hr));
    return kExitNotSynced;
  }
  return kExitOk;
}

// The changes of the options, or the usage error (reported) as nothing.
std::optional<Changes> ParseChanges(const WriteOptions& options) {
  Changes changes;
  for (const std::string& assignment : options.settings) {
    auto parsed = ParsePropertySetting(assignment);
    if (auto* why = std::get_if<std::string>(&parsed)) {
      ReportUsage(fmt::format("--set {}: {}", assignment, *why));
      return std::nullopt;
    }
    for (PropertySetting& setting : std::get<std::vector<PropertySetting>>(parsed)) {
      changes.settings.push_back(std::move(setting));
    }
  }
  for (const std::string& spec : options.cues) {
    auto cue = ParseCue(spec);
    if (!cue) {
      ReportUsage(fmt::format("--cue {}: expected POSITION[,LENGTH[,LABEL[,NOTE[,TEXT]]]], "
                              "POSITION and LENGTH 0 to 2147483647 sample frames", spec));
      return std::nullopt;
    }
    changes.cues.push_back(*cue);
  }
  return changes;
}

}  // namespace

int WriteCommand(int argc, char** argv) {
  CLI::App app{"Reads files, changes their properties and cue points and writes them back", "audioinfo write"};
  WriteOptions options;
  app.add_option("FILE", options.files, "the files to change")->required();
  AddTagVersionOption(app, options.tagVersion, "writes");
  app.add_option("--set", options.settings, "NAME=VALUE, NAME a property such as infoTitle; infoGenre takes a number or a name")
      ->allow_extra_args(false);
  app.add_flag("--clear-cues", options.clearCues, "remove every cue point first");
  app.add_option("--cue", options.cues, "POSITION[,LENGTH[,LABEL[,NOTE[,TEXT]]]]: add a cue point (sample frames)")
      ->allow_extra_args(false);
  app.add_flag("--diagnostics", options.diagnostics, "print what the save skipped or refused on standard error");
  app.add_flag("--ignore-unsupported", options.ignoreUnsupported,
               "write what the format can store, and drop the fields and cue points it can't");
  app.add_flag("--no-sync", options.noSync,
               "don't wait for the disk: the save survives a killed process, not a power loss");
  if (auto status = Parse(app, argc, argv)) return *status;

  auto changes = ParseChanges(options);
  if (!changes) return kExitUsage;
  FileList list = ExpandFileArguments(options.files, false);
  int status = list.failed ? kExitFailure : kExitOk;
  for (const std::string& file : list.files) {
    // The first failure's status stands for the run; a failed save outweighs
    // one that was saved but not synced.
    const int code = RunWrite(options, *changes, file);
    if (code != kExitOk && (status == kExitOk || (status == kExitNotSynced && code == kExitFailure))) status = code;
  }
  return status;
}

}  // namespace audioinfo::cli
