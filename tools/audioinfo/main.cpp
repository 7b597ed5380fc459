// audioinfo: reads, probes and writes audio files through AudioInformation2.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "audioinfo/audio_information.h"
#include "audioinfo/version.h"
#include "cli_output.h"
#include "scan_command.h"
#include "model/genre_table.h"
#include "platform/text.h"
#include "server/dispatcher.h"

namespace audioinfo::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Text from the command line (property values, cue texts): UTF-8.
AutomationString HostString(const std::string& utf8) { return Utf8ToUtf16(utf8); }
// A file named on the command line: its bytes as they are on disk, whether
// or not they are UTF-8.
AutomationString HostFileName(const std::string& file) { return FromPath(file); }

void ReportFailure(const std::string& file, const std::string& message) {
  fmt::print(stderr, "audioinfo: {}: {}\n", file, message);
}

using server::InterfaceMembers;
using server::Member;
using server::MemberKind;
using server::Variant;

struct ReadOptions {
  bool json = false;
  int tagVersion = 1;
  bool fast = false;
  bool noWma = false;
  bool diagnostics = false;
};

void ApplySettings(AudioInformation2& object, const ReadOptions& options) {
  object.put_mp3TagInfoVersion(static_cast<std::int16_t>(options.tagVersion));
  if (options.fast) object.put_mp3FastAnalysis(1);
  if (options.noWma) object.put_WmaFormatEnabled(0);
  object.put_DiagnosticsEnabled(options.diagnostics);
}

int RunRead(const ReadOptions& options, const std::vector<std::string>& files) {
  AudioInformation2 object;
  ApplySettings(object, options);
  int status = kExitOk;
  FileRecord record;
  std::string line;
  for (const std::string& file : files) {
    HRESULT hr = object.GetAudioInformation(HostFileName(file));
    std::string error;
    if (Failed(hr)) {
      error = ErrorMessage(hr);
      ReportFailure(file, error);
      status = kExitFailure;
    }
    if (options.json) {
      CaptureRecord(record, file, hr, error, object, options.diagnostics);
      line.clear();
      AppendJsonLine(line, record);
      std::cout << line;
    } else {
      std::cout << PropertiesText(file, hr, error, object);
      if (options.diagnostics) std::cout << FindingsText(object);
    }
  }
  return status;
}

// The probe methods: the interface's methods that take a file name and answer yes or no.
bool IsProbe(const Member& m) {
  const server::Parameter* result = m.Result();
  return m.kind == MemberKind::Method && result && result->type == server::ValueType::Bool && m.InputCount() == 1;
}

int RunProbe(bool json, const std::vector<std::string>& files) {
  AudioInformation2 object;
  int status = kExitOk;
  for (const std::string& file : files) {
    nlohmann::ordered_json out;
    out["file"] = file;
    HRESULT firstFailure = S_OK;
    std::string error;
    std::string text = fmt::format("{}\n", file);
    for (const Member& method : InterfaceMembers()) {
      if (!IsProbe(method)) continue;
      Variant result;
      const Variant name = Variant::Bstr(HostFileName(file));
      HRESULT hr = server::CallMember(object, method, std::span<const Variant>(&name, 1), result);
      if (Failed(hr) && Succeeded(firstFailure)) {
        firstFailure = hr;
        error = ErrorMessage(hr);
      }
      out[std::string(method.name)] = result.number != 0;
      text += fmt::format("  {:<19}{}\n", method.name, result.number != 0 ? "yes" : "no");
    }
    out["hresult"] = static_cast<std::uint32_t>(firstFailure);
    out["error"] = Failed(firstFailure) ? nlohmann::ordered_json(error) : nlohmann::ordered_json(nullptr);
    if (Failed(firstFailure)) {
      ReportFailure(file, error);
      status = kExitFailure;
    }
    if (json) {
      std::cout << JsonLine(out) << '\n';
    } else {
      std::cout << text;
    }
  }
  return status;
}

// The descriptive properties a write may set: the interface's putters of the
// info fields.
const Member* SettableProperty(const std::string& name) {
  for (const Member& m : InterfaceMembers()) {
    if (m.kind == MemberKind::Put && m.dispid >= 41 && m.dispid <= 53 && m.name == name) return &m;
  }
  return nullptr;
}

// One --set NAME=VALUE, checked and converted before anything is read.
struct Setting {
  const Member* putter = nullptr;
  Variant value;
};

bool ParseNumber(const std::string& text, long long& number) {
  try {
    std::size_t used = 0;
    number = std::stoll(text, &used);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<Setting> ParseSetting(const std::string& assignment) {
  auto equals = assignment.find('=');
  if (equals == std::string::npos) return std::nullopt;
  Setting setting{SettableProperty(assignment.substr(0, equals)), {}};
  if (!setting.putter) return std::nullopt;
  const std::string text = assignment.substr(equals + 1);
  const server::ValueType type = setting.putter->parameters[0].type;
  if (type == server::ValueType::Bstr) {
    setting.value = Variant::Bstr(HostString(text));
    return setting;
  }
  // Numbers must fit the property's type, as automation checks its arguments.
  long long number = 0;
  if (!ParseNumber(text, number) || number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  if (Failed(server::CoerceVariant(Variant::I4(static_cast<std::int32_t>(number)), type, setting.value))) {
    return std::nullopt;
  }
  return setting;
}

void ApplySetting(AudioInformation2& object, const Setting& setting) {
  Variant ignored;
  server::CallMember(object, *setting.putter, std::span<const Variant>(&setting.value, 1), ignored);
}

// One --cue POSITION[,LENGTH[,LABEL[,NOTE[,TEXT]]]]; texts not given are absent.
struct Cue {
  long long position = 0;
  long long length = 0;
  AutomationString label, note, text;
};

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
  if (!ParseNumber(parts[0], cue.position)) return std::nullopt;
  if (parts.size() > 1 && !ParseNumber(parts[1], cue.length)) return std::nullopt;
  auto text = [&](std::size_t i) { return i < parts.size() ? HostString(parts[i]) : AutomationString(); };
  cue.label = text(2);
  cue.note = text(3);
  cue.text = text(4);
  return cue;
}

struct WriteOptions {
  std::string file;
  int tagVersion = 1;
  bool diagnostics = false;
  std::vector<std::string> settings;
  bool clearCues = false;
  std::vector<std::string> cues;
  bool noSync = false;
};

int RunWrite(const WriteOptions& options) {
  std::vector<Setting> settings;
  for (const std::string& assignment : options.settings) {
    auto setting = ParseSetting(assignment);
    if (!setting) {
      fmt::print(stderr, "audioinfo: --set {}: unknown property or bad value\n", assignment);
      return kExitUsage;
    }
    settings.push_back(*setting);
  }
  std::vector<Cue> cues;
  for (const std::string& spec : options.cues) {
    auto cue = ParseCue(spec);
    if (!cue) {
      fmt::print(stderr, "audioinfo: --cue {}: expected POSITION[,LENGTH[,LABEL[,NOTE[,TEXT]]]]\n", spec);
      return kExitUsage;
    }
    cues.push_back(*cue);
  }

  AudioInformation2 object;
  object.put_mp3TagInfoVersion(static_cast<std::int16_t>(options.tagVersion));
  object.put_DiagnosticsEnabled(options.diagnostics);
  // A write reads only what it writes: the MPEG walk's results are not saved.
  object.put_mp3FastAnalysis(1);
  object.put_SyncOnSave(!options.noSync);
  HRESULT hr = object.GetAudioInformation(HostFileName(options.file));
  if (Failed(hr)) {
    ReportFailure(options.file, ErrorMessage(hr));
    return kExitFailure;
  }
  for (const Setting& setting : settings) ApplySetting(object, setting);
  if (options.clearCues) {
    while (object.cueCount() > 0) object.DeleteCue();
  }
  for (const Cue& cue : cues) {
    object.InsertCue(static_cast<std::int32_t>(cue.position), static_cast<std::int32_t>(cue.length), cue.label,
                     cue.note, cue.text);
  }
  hr = object.SaveAudioInformation(HostFileName(options.file));
  if (options.diagnostics) std::cerr << FindingsText(object);
  if (Failed(hr)) {
    ReportFailure(options.file, ErrorMessage(hr));
    return kExitFailure;
  }
  return kExitOk;
}

int RunGenres() {
  for (int genre = 0; genre < kGenreCount; ++genre) {
    std::cout << genre << '\t' << Utf16ToUtf8(FromAnsi(GenreName(genre))) << '\n';
  }
  return kExitOk;
}

int Parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? -1 : kExitUsage;  // -1: help was printed, stop with success
  }
  return kExitOk;
}

int Main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "probe") {
    CLI::App app{"Probes files for each audio format", "audioinfo probe"};
    bool json = false;
    std::vector<std::string> files;
    app.add_flag("--json", json, "one JSON object per line");
    app.add_option("FILE", files, "files to probe")->required();
    if (int rc = Parse(app, argc - 1, argv + 1); rc != kExitOk) return rc < 0 ? kExitOk : rc;
    return RunProbe(json, files);
  }
  if (mode == "write") {
    CLI::App app{"Reads a file, changes its properties and writes them back", "audioinfo write"};
    WriteOptions options;
    app.add_option("FILE", options.file, "the file to change")->required();
    app.add_option("--tag-version", options.tagVersion, "MPEG: 1 writes ID3v1, 2 writes ID3v2.3")
        ->check(CLI::IsMember({1, 2}));
    app.add_option("--set", options.settings, "NAME=VALUE, NAME a property such as infoTitle");
    app.add_flag("--clear-cues", options.clearCues, "remove every cue point first");
    app.add_option("--cue", options.cues, "POSITION[,LENGTH[,LABEL[,NOTE[,TEXT]]]]: add a cue point");
    app.add_flag("--diagnostics", options.diagnostics, "print what the save skipped or refused on standard error");
    app.add_flag("--no-sync", options.noSync,
                 "don't wait for the disk: the save survives a killed process, not a power loss");
    if (int rc = Parse(app, argc - 1, argv + 1); rc != kExitOk) return rc < 0 ? kExitOk : rc;
    return RunWrite(options);
  }
  if (mode == "scan") return ScanCommand(argc - 1, argv + 1);
  if (mode == "genres") {
    CLI::App app{"Lists the genre table", "audioinfo genres"};
    if (int rc = Parse(app, argc - 1, argv + 1); rc != kExitOk) return rc < 0 ? kExitOk : rc;
    return RunGenres();
  }
  CLI::App app{"Reads audio files and prints their properties.\n"
               "Other commands: audioinfo probe, audioinfo write, audioinfo scan, audioinfo genres",
               "audioinfo"};
  ReadOptions options;
  std::vector<std::string> files;
  app.set_version_flag("--version", "audioinfo " AUDIOINFO_VERSION_STRING, "print the version and exit");
  app.add_flag("--json", options.json, "one JSON object per line");
  app.add_option("--tag-version", options.tagVersion, "MPEG: 1 reads ID3v1, 2 reads ID3v2.3")
      ->check(CLI::IsMember({1, 2}));
  app.add_flag("--fast", options.fast, "MPEG: skip the walk over every frame");
  app.add_flag("--no-wma", options.noWma, "read no WMA file");
  app.add_flag("--diagnostics", options.diagnostics, "add what each read skipped, clamped or refused, and why");
  app.add_option("FILE", files, "files to read")->required();
  if (int rc = Parse(app, argc, argv); rc != kExitOk) return rc < 0 ? kExitOk : rc;
  return RunRead(options, files);
}

}  // namespace
}  // namespace audioinfo::cli

int main(int argc, char** argv) {
  // A file-size limit makes a write fail, so the save rolls back and says
  // so, instead of killing the process half way.
  std::signal(SIGXFSZ, SIG_IGN);
  return audioinfo::cli::Main(argc, argv);
}
