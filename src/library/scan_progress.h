// The scan's progress line on standard error (files done, files per second,
// errors, elapsed and remaining time) and its closing summary.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "library/scan_pool.h"

namespace audioinfo::cli {

class ScanProgress {
 public:
  // With show, a line is drawn and redrawn; the files to come are counted
  // by a walk of their own, so that the remaining time can be told.
  ScanProgress(bool show, const std::vector<std::string>& roots);
  ~ScanProgress();
  ScanProgress(const ScanProgress&) = delete;
  ScanProgress& operator=(const ScanProgress&) = delete;

  // Redraws the line, at most ten times a second.
  void Update(const ScanCounts& counts);
  // Prints a message line above the progress line.
  void Message(const std::string& line);
  // Clears the line for good.
  void Finish();
  double ElapsedSeconds() const;

 private:
  void Draw(const ScanCounts& counts);

  bool show_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  ScanCounts last_;
  std::atomic<std::int64_t> total_{-1};
  std::atomic<bool> stop_{false};
  std::thread counter_;
};

// "scanned 10000 files in 1.2 s (8333 files/s): 9990 read, 0 up to date, ..."
std::string ScanSummary(const ScanCounts& counts, double seconds, unsigned jobs);

}  // namespace audioinfo::cli
