// audioinfo probe [options] FILE...: the answers of the interface's content
// probes (IsWAVFile ... IsInfoSupported) for each file.
#include <iostream>

#include <fmt/format.h>

#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "standard_output.h"
#include "file_arguments.h"
#include "server/dispatcher.h"

namespace audioinfo::cli {
namespace {

using server::Member;
using server::MemberKind;
using server::Variant;

// The probe methods: the interface's methods that take a file name and answer yes or no.
bool IsProbe(const Member& m) {
  // Probes are chosen by signature, not by a list of names: a method added to the interface table
  // with one input and a Bool result is called too, and ProbeOne passes it a file name.
  const server::Parameter* result = m.Result();
  return m.kind == MemberKind::Method && result && result->type == server::ValueType::Bool && m.InputCount() == 1;
}

// Builds the JSON object and the text in one pass over the interface table and prints one of them.
// Both show the probes in table order, because ordered_json keeps the order of insertion.
bool ProbeOne(AudioInformation2& object, bool json, const std::string& file) {
  nlohmann::ordered_json out;
  out["file"] = file;
  HRESULT firstFailure = S_OK;
  std::string error;
  std::string text = fmt::format("{}\n", file);
  for (const Member& method : server::InterfaceMembers()) {
    if (!IsProbe(method)) continue;
    Variant result;
    const Variant name = Variant::Bstr(HostFileName(file));
    HRESULT hr = server::CallMember(object, method, std::span<const Variant>(&name, 1), result);
    // Only the first failure is kept for "hresult" and "error"; the later probes still run and get
    // their own lines.
    if (Failed(hr) && Succeeded(firstFailure)) {
      firstFailure = hr;
      error = ErrorMessage(hr);
    }
    out[std::string(method.name)] = result.number != 0;
    text += fmt::format("  {:<19}{}\n", method.name, result.number != 0 ? "yes" : "no");
  }
  // Written unsigned, so 0x80004005 appears as 2147500037 and not as a negative number.
  out["hresult"] = static_cast<std::uint32_t>(firstFailure);
  out["error"] = Failed(firstFailure) ? nlohmann::ordered_json(error) : nlohmann::ordered_json(nullptr);
  if (Failed(firstFailure)) ReportFailure(file, error);
  WriteOutput(json ? JsonLine(out) + "\n" : text);
  return Succeeded(firstFailure);
}

}  // namespace

int ProbeCommand(int argc, char** argv) {
  CLI::App app{"Answers the content probes for each file", "audioinfo probe"};
  bool json = false;
  bool recursive = false;
  std::vector<std::string> arguments;
  app.add_flag("--json", json, "one JSON object per line");
  app.add_flag("-r,--recursive", recursive, "probe the audio files in folders and their subfolders");
  app.add_option("FILE", arguments, "files to probe")->required();
  if (auto status = Parse(app, argc, argv)) return *status;

  FileList list = ExpandFileArguments(arguments, recursive);
  AudioInformation2 object;
  // A refused or unlistable folder sets the failure status before the first probe, and later
  // successes don't clear it. The files that were found are still probed.
  int status = list.failed ? kExitFailure : kExitOk;
  for (const std::string& file : list.files) {
    if (!ProbeOne(object, json, file)) status = kExitFailure;
  }
  return status;
}

}  // namespace audioinfo::cli
