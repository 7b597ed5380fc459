#include "scan_command.h"

#include <cstdio>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "library/scan_run.h"

namespace audioinfo::cli {

int ScanCommand(int argc, char** argv) {
  CLI::App app{"Walks folders and reads every audio file in them on every core: JSON Lines in path order on "
               "standard output, or an SQLite database kept up to date (--db)",
               "audioinfo scan"};
  ScanRequest request;
  std::string database;
  std::string tagVersion = "auto";
  app.add_option("PATH", request.paths, "folders (walked, following links) and files")->required();
  CLI::Option* databaseOption =
      app.add_option("--db", database, "keep the results in this SQLite database; read only what changed");
  app.add_option("--jobs", request.jobs, "worker threads (default: one per core)")->check(CLI::Range(1u, 1024u));
  AddTagVersionOption(app, tagVersion, "reads");
  app.add_flag("--fast", request.settings.fast, "MPEG: skip the walk over every frame");
  app.add_flag("--json", request.json, "with --db: print the files read as JSON Lines too (always without --db)");
  app.add_flag("--diagnostics", request.settings.diagnostics, "keep what each read skipped, clamped or refused");
  app.add_flag("--progress", request.progress, "draw the progress line even when standard error is no terminal");
  app.add_flag("--quiet", request.quiet, "no progress line, no summary, no message per file");
  app.add_option("--lock-timeout", request.lockTimeoutSeconds, "seconds to wait for a database another scan writes")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // "inf" waits as long as a wait can be; a negative number or "nan" is refused.
            double seconds = -1;
            try {
              seconds = std::stod(text);
            } catch (const std::exception&) {
            }
            return seconds >= 0 ? std::string() : std::string("must be a number of seconds, 0 or more: ") + text;
          },
          "SECONDS"));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kScanExitOk : kScanExitUnusable;
  }
  if (databaseOption->count() > 0) {
    if (database.empty()) {
      std::fprintf(stderr, "audioinfo scan: --db needs the name of a database file\n");
      return kScanExitUnusable;
    }
    request.database = database;
  }
  request.settings.tagVersionAuto = tagVersion == "auto";
  if (tagVersion != "auto") request.settings.tagVersion = std::stoi(tagVersion);
  return RunScan(request, stdout);
}

}  // namespace audioinfo::cli
