/*
 * Parses the scan arguments into one ScanRequest and picks one of three ways to run it. A plain
 * scan goes straight to RunScan, --dask hands the request to RunDaskScan, and --rebuild goes
 * through RebuildDatabase, which runs RunScan on a temporary database and then swaps it in.
 * Combinations that don't fit are refused before a scan starts. Usage errors share the exit status
 * kScanExitUnusable.
 */
#include "scan_command.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "dask_scan.h"
#include "library/scan_run.h"
#include "platform/file.h"

namespace audioinfo::cli {

namespace {

// A database and the files SQLite keeps beside it.
void RemoveDatabase(const std::string& path) {
  // Files that don't exist are no error here, and the error_code form keeps other failures from
  // throwing.
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix, ignored);
}

// Scans into a new database beside the old one and, once the scan went
// through, renames it over the old one in one step: a damaged database is
// replaced whole, and one that can't be rebuilt stays as it was.
int RebuildDatabase(ScanRequest request) {
  // The caller must have set request.database. The request is a copy, so pointing it at the
  // temporary name doesn't reach the caller: for "music.db" the scan writes "music.db.rebuild".
  // Staying in the same folder lets the rename replace the file without a copy.
  const std::string target = *request.database;
  const std::string fresh = target + ".rebuild";
  RemoveDatabase(fresh);  // a rebuild that died
  request.database = fresh;
  const int status = RunScan(request, stdout);
  // kScanExitFailures still counts as a finished scan, so the new database is kept and that status
  // is returned after the swap. With another status the old database has not been touched yet.
  if (status != kScanExitOk && status != kScanExitFailures) {
    RemoveDatabase(fresh);
    return status;
  }
  // The old database's log would be taken for the new one's.
  std::error_code error;
  // Removed before the rename, so the new database never stands beside the old log. A failed
  // removal is not tested: the rename below overwrites error with its own result.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) std::filesystem::remove(target + suffix, error);
  std::filesystem::rename(fresh, target, error);
  if (error) {
    std::fprintf(stderr, "audioinfo scan: putting the new database in place of %s: %s\n", target.c_str(),
                 error.message().c_str());
    RemoveDatabase(fresh);
    return kScanExitUnusable;
  }
  SyncFolder(FolderOf(target));
  return status;
}

}  // namespace

int ScanCommand(int argc, char** argv) {
  CLI::App app{"Walks folders and reads every audio file in them on every core: JSON Lines in path order on "
               "standard output, or an SQLite database kept up to date (--db)",
               "audioinfo scan"};
  ScanRequest request;
  std::string database;
  std::string tagVersion = "auto";
  app.add_option("PATH", request.paths, "folders (walked, following links) and files")->required();
  CLI::Option* databaseOption =
      app.add_option("--db", database, "keep the results in this SQLite database, or in the PostgreSQL catalog of a postgresql:// connection string; read only what changed");
  // The range applies only to a given value; without the option request.jobs keeps its default,
  // and RunDaskScan passes --jobs on only when it is above 0.
  app.add_option("--jobs", request.jobs, "worker threads (default: one per core)")->check(CLI::Range(1u, 1024u));
  AddTagVersionOption(app, tagVersion, "reads");
  app.add_flag("--fast", request.settings.fast, "MPEG: skip the walk over every frame");
  app.add_flag("--json", request.json, "with --db: print the files read as JSON Lines too (always without --db)");
  app.add_flag("--diagnostics", request.settings.diagnostics, "keep what each read skipped, clamped or refused");
  app.add_flag("--picture-hashes", request.settings.pictureHashes,
               "read each picture's image for its sha256 (pictures.sha256, \"sha256\" in the JSON Lines)");
  bool rebuild = false;
  app.add_flag("--rebuild", rebuild,
               "with --db: scan into a new database and put it in the old one's place (for a damaged one)");
  std::string scheduler;
  CLI::Option* daskOption = app.add_option(
      "--dask", scheduler,
      "scan on the Dask cluster of this scheduler (tcp://host:8786) into the PostgreSQL catalog of --db, through "
      "Python's audioinformation2.distributed");
  app.add_flag("--progress", request.progress, "draw the progress line even when standard error is no terminal");
  app.add_flag("--quiet", request.quiet, "no progress line, no summary, no message per file");
  app.add_option("--lock-timeout", request.lockTimeoutSeconds, "seconds to wait for a database another scan writes")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // "inf" waits as long as a wait can be; a negative number or "nan" is refused.
            double seconds = -1;
            // std::stod throws on "abc" and, being out of range, on "1e999"; seconds then stays at
            // -1 and the test below refuses the text. An empty string returned from a CLI11
            // validator means that the value is accepted.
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
    // app.exit prints the help or the error message and returns 0 for help. CLI11's own error
    // codes are folded into the one status that scan uses for a run that can't start.
    int code = app.exit(e);
    return code == 0 ? kScanExitOk : kScanExitUnusable;
  }
  // The count tells a missing --db from one given with an empty name: the first leaves
  // request.database unset, the second is an error.
  if (databaseOption->count() > 0) {
    if (database.empty()) {
      std::fprintf(stderr, "audioinfo scan: --db needs the name of a database file\n");
      return kScanExitUnusable;
    }
    request.database = database;
  }
  request.settings.tagVersionAuto = tagVersion == "auto";
  // Text other than "auto" must begin with a number, since std::stoi throws otherwise and this
  // line is outside the try block.
  if (tagVersion != "auto") request.settings.tagVersion = std::stoi(tagVersion);
  // Tested ahead of --rebuild, so giving both is refused instead of starting a local rebuild.
  if (daskOption->count() > 0) {
    if (rebuild || request.json) {
      std::fprintf(stderr, "audioinfo scan: --dask writes the catalog only (no --rebuild, no --json)\n");
      return kScanExitUnusable;
    }
    return RunDaskScan(scheduler, request);
  }
  if (rebuild) {
    if (!request.database) {
      std::fprintf(stderr, "audioinfo scan: --rebuild needs --db\n");
      return kScanExitUnusable;
    }
    return RebuildDatabase(request);
  }
  // Reached without --dask and --rebuild; request.database may be unset here.
  return RunScan(request, stdout);
}

}  // namespace audioinfo::cli
