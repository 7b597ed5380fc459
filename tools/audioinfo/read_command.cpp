// audioinfo [options] FILE...: reads each file and prints its properties, as
// text or as one JSON object per line.
#include <iostream>

#include <fmt/format.h>

#include "library/audio_check.h"
#include "audioinfo/version.h"
#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "standard_output.h"
#include "file_arguments.h"
#include "picture_files.h"
#include "library/read_record.h"

namespace audioinfo::cli {
namespace {

struct ReadOptions {
  bool json = false;
  std::string tagVersion = "auto";
  bool fast = false;
  bool noWma = false;
  bool diagnostics = false;
  bool nativeTags = false;
  std::string extractPictures;
  bool recursive = false;
  std::vector<std::string> files;
};

// What one object needs to print a file: the record and line are reused.
struct Output {
  FileRecord record;
  std::string line;
};

void ApplySettings(AudioInformation2& object, const ReadOptions& options) {
  ApplyTagVersion(object, options.tagVersion);
  if (options.fast) object.put_mp3FastAnalysis(1);
  if (options.noWma) object.put_WmaFormatEnabled(0);
  // Always on: a file that is not audio is reported with the reason the
  // findings give; they are printed only with --diagnostics.
  object.put_DiagnosticsEnabled(true);
}

// Reads one file and prints it; false when the call failed or the file is not audio.
bool ReadOne(AudioInformation2& object, const ReadOptions& options, Output& output, const std::string& file) {
  // The genre text outlives a read in the object: each file is shown as an
  // object of its own reads it, as audioinfo scan and a run per file show it.
  object.put_infoGenreS(std::u16string());
  HRESULT hr = object.GetAudioInformation(HostFileName(file));
  std::string error;
  if (Failed(hr)) {
    error = ErrorMessage(hr);
  } else if (auto reason = NotAudioReason(object, file)) {
    error = *reason;
  }
  if (!error.empty()) ReportFailure(file, error);
  if (options.json) {
    CaptureRecord(output.record, file, hr, error, object,
                  {.findings = options.diagnostics, .nativeTags = options.nativeTags, .pictureHashes = true});
    output.line.clear();
    AppendJsonLine(output.line, output.record);
    WriteOutput(output.line);
  } else {
    WriteOutput(PropertiesText(file, hr, error, object, options.nativeTags));
    if (options.diagnostics) WriteOutput(FindingsText(object));
  }
  bool extracted = true;
  if (error.empty() && !options.extractPictures.empty()) extracted = ExtractPictures(object, file, options.extractPictures);
  return error.empty() && extracted;
}

std::string Description() {
  std::string text = "Reads audio files and prints their properties.\nOther commands:";
  for (const Command& command : Commands()) text += fmt::format("\n  audioinfo {:<8}{}", command.name, command.summary);
  return text;
}

}  // namespace

int ReadCommand(int argc, char** argv) {
  CLI::App app{Description(), "audioinfo"};
  ReadOptions options;
  app.set_version_flag("--version", "audioinfo " AUDIOINFO_VERSION_STRING, "print the version and exit");
  app.add_flag("--json", options.json, "one JSON object per line");
  AddTagVersionOption(app, options.tagVersion, "reads");
  app.add_flag("--fast", options.fast, "MPEG: skip the walk over every frame");
  app.add_flag("--no-wma", options.noWma, "read no WMA file");
  app.add_flag("--diagnostics", options.diagnostics, "add what each read skipped, clamped or refused, and why");
  app.add_flag("--native-tags", options.nativeTags, "add the tag's native keys and its kind");
  app.add_option("--extract-pictures", options.extractPictures,
                 "write each picture into DIR as NAME.N.TYPE.EXT (NAME the file's, N its place)")
      ->type_name("DIR");
  app.add_flag("-r,--recursive", options.recursive, "read the audio files in folders and their subfolders");
  app.add_option("FILE", options.files, "files to read (after -- a name may start with -)")->required();
  app.footer("A name that starts with - goes after --: audioinfo -- -name.mp3");
  if (auto status = Parse(app, argc, argv)) return *status;

  FileList list = ExpandFileArguments(options.files, options.recursive);
  AudioInformation2 object;
  ApplySettings(object, options);
  int status = list.failed ? kExitFailure : kExitOk;
  Output output;
  for (const std::string& file : list.files) {
    if (!ReadOne(object, options, output, file)) status = kExitFailure;
  }
  return status;
}

}  // namespace audioinfo::cli
