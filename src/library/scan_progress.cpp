/*
 * Keeps one status line on standard error, rewritten in place, while a second thread walks the
 * same roots just to count files. That thread hands over its total once, through an atomic, when
 * its walk ends; until then the line has no total and shows "?" as the time left. The drawing
 * state has no lock, so Update, Message and Finish belong to one thread.
 */
#include "library/scan_progress.h"

#include <cstdio>
#include <system_error>

#include <fmt/format.h>

namespace audioinfo::cli {
namespace {

// Rounds to the nearest second before splitting, so 59.6 gives 1:00 and 3725.4 gives 1:02:05. A
// negative value stands for unknown.
std::string Duration(double seconds) {
  if (seconds < 0) return "?";
  auto s = static_cast<long long>(seconds + 0.5);
  if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
  return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

ScanProgress::ScanProgress(bool show, const std::vector<std::string>& roots)
    : show_(show), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {
  if (!show_) return;
  try {
    // roots is copied: the thread can outlive the caller's vector.
    counter_ = std::thread([this, roots] {
      TreeWalker walker(roots, TreeWalker::Options{});
      WalkEvent event;
      std::int64_t files = 0;
      while (!stop_ && walker.Next(event)) {
        if (event.kind == WalkEvent::Kind::File) ++files;
      }
      // A walk cut short leaves total_ at -1, since a partial count would pass for the total.
      if (!stop_) total_ = files;
    });
  } catch (const std::system_error&) {
    // No thread to count with: the line shows no total and no time left.
  }
}

ScanProgress::~ScanProgress() {
  // Set before the join, which would otherwise wait for the whole counting walk.
  stop_ = true;
  if (counter_.joinable()) counter_.join();
  Finish();
}

double ScanProgress::ElapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ScanProgress::Update(const ScanCounts& counts) {
  last_ = counts;
  if (!show_) return;
  auto now = std::chrono::steady_clock::now();
  // Until something is drawn the interval is ignored, so the first Update shows at once.
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  Draw(counts);
}

void ScanProgress::Draw(const ScanCounts& counts) {
  const double elapsed = ElapsedSeconds();
  const std::int64_t done = counts.seen;
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  const std::int64_t total = total_;
  std::string of = total >= 0 ? fmt::format("/{}", total) : std::string();
  // With 300 of 1200 files done in 10 s the rate is 30, so 900 / 30 gives 0:30 left. If done
  // passes total, the negative result prints as "?".
  double remaining = total >= 0 && rate > 0 ? static_cast<double>(total - done) / rate : -1;
  std::string line = fmt::format("{}{} files, {:.0f} files/s, {} errors, {} elapsed, {} left", done, of, rate,
                                 counts.failed + counts.failingProblems, Duration(elapsed), Duration(remaining));
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void ScanProgress::Message(const std::string& line) {
  if (drawn_) std::fputs("\r\033[K", stderr);
  std::fprintf(stderr, "%s\n", line.c_str());
  // Redrawn from the last counts, without waiting for the next Update.
  if (drawn_) Draw(last_);
}

void ScanProgress::Finish() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
  show_ = false;
}

std::string ScanSummary(const ScanCounts& counts, double seconds, unsigned jobs) {
  const double rate = seconds > 0 ? static_cast<double>(counts.seen) / seconds : 0;
  return fmt::format(
      "audioinfo scan: {} files in {:.2f} s ({:.0f} files/s, {} jobs): {} read, {} up to date, {} failed, "
      "{} removed, {} vanished, {} problems",
      counts.seen, seconds, rate, jobs, counts.read, counts.unchanged, counts.failed, counts.removed, counts.vanished,
      counts.problems);
}

}  // namespace audioinfo::cli
