// `audioinfo scan`: walks folders, reads their files on every core and
// prints JSON Lines in path order, or keeps a database up to date.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/scan_pool.h"

namespace audioinfo::cli {

class CatalogStore;

// What a scan met and, when it could not go on, why (also on standard error).
struct ScanReport {
  ScanCounts counts;
  std::string error;
};

struct ScanRequest {
  std::vector<std::string> paths;
  std::optional<std::string> database;
  unsigned jobs = 0;  // 0: one per core
  ReadSettings settings;
  bool json = false;      // with a database: print the files read as well
  bool progress = false;  // draw the progress line even when standard error is no terminal
  bool quiet = false;     // no progress line, no summary, no per-file messages
  double lockTimeoutSeconds = 10;
  std::size_t batchRows = 1000;
  // Ctrl-C and kill end the scan gracefully; a host with signal handling of
  // its own (a cluster's worker) turns this off.
  bool handleSignals = true;
  ScanReport* report = nullptr;  // filled in when given
};

inline constexpr int kScanExitOk = 0;
inline constexpr int kScanExitFailures = 1;  // some files or folders could not be read
inline constexpr int kScanExitUnusable = 2;  // a usage error, or a database that can't be used

// Runs a scan; JSON Lines go to out. The exit status, or 128 + the signal
// that interrupted it (what was committed stays).
int RunScan(const ScanRequest& request, std::FILE* out,
            const std::function<void(CatalogStore&)>& prepareStoreForTesting = {});

}  // namespace audioinfo::cli
