/*
 * Carries one scan from request to exit status. With a database, the store is opened and its known
 * files are given to the scanner; then a single loop takes items in the walk's order, prints their
 * JSON, stores them and updates the progress line. A signal, a failed output write or a failed
 * store write each call Stop, after which the loop still drains the items under way. Only then is
 * the scan closed in the store and the exit status chosen.
 */
#include "library/scan_run.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "library/scan_progress.h"
#include "library/catalog_store.h"

namespace audioinfo::cli {
namespace {

// Global because a handler receives nothing but the signal number; 0 means none caught.
std::atomic<int> caughtSignal{0};

// Just the caught signal goes back to its default: a SIGTERM after a SIGINT is still caught here,
// and its number replaces the first.
extern "C" void OnStopSignal(int signal) {
  caughtSignal = signal;
  // A second one stops at once.
  ::signal(signal, SIG_DFL);
}

// Ctrl-C and kill end the scan after what is under way: the database keeps
// everything committed and the scan row says it was interrupted.
class StopSignals {
 public:
  // The previous actions are saved and put back by the destructor, so a host process gets its own
  // handling again after the scan.
  StopSignals() {
    caughtSignal = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &oldInt_);
    ::sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopSignals() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

std::string ProblemLine(const ScanItem& item) {
  return fmt::format("audioinfo: {}: {}", DisplayPath(item.path), item.problem.message);
}

}  // namespace

int RunScan(const ScanRequest& request, std::FILE* out, const std::function<void(CatalogStore&)>& prepareStoreForTesting) {
  std::vector<std::string> roots;
  for (const std::string& path : request.paths) {
    roots.push_back(request.database ? AbsoluteRoot(path) : TrimRoot(path));
  }
  roots = OrderRoots(std::move(roots));

  std::unique_ptr<CatalogStore> store;
  std::unique_ptr<KnownFiles> known;
  std::string error;
  if (request.database) {
    CatalogStore::Options options;
    options.lockTimeoutSeconds = request.lockTimeoutSeconds;
    options.batchRows = request.batchRows;
    store = OpenCatalog(*request.database, options, error);
    if (store && prepareStoreForTesting) prepareStoreForTesting(*store);
    // The order matters: BeginScan has to succeed before Known is asked for. A failure leaves
    // before any scan or progress thread exists.
    if (!store || !store->BeginScan(roots, request.settings, error) || !(known = store->Known(error))) {
      std::fprintf(stderr, "audioinfo scan: %s\n", error.c_str());
      if (request.report) request.report->error = error;
      return kScanExitUnusable;
    }
  }

  // Needed even without StopSignals: a number left by an earlier scan in this process would stop
  // this one at its first item.
  caughtSignal = 0;
  std::optional<StopSignals> signals;
  if (request.handleSignals) signals.emplace();
  const bool showProgress = !request.quiet && (request.progress || ::isatty(STDERR_FILENO));
  ScanProgress progress(showProgress, roots);
  Scanner::Options options;
  options.roots = roots;
  options.jobs = request.jobs;
  options.settings = request.settings;
  options.statFiles = store != nullptr;
  options.makeJsonLines = !store || request.json;
  options.known = known.get();
  // Declared after known and store, so it is destroyed before them: the scanner holds a raw
  // pointer to known.
  std::unique_ptr<Scanner> started;
  try {
    started = std::make_unique<Scanner>(std::move(options));
  } catch (const std::system_error& e) {
    // Not even the walk's thread (a limit on processes): nothing was read.
    std::fprintf(stderr, "audioinfo scan: no thread to scan with: %s\n", e.what());
    if (request.report) request.report->error = std::string("no thread to scan with: ") + e.what();
    // BeginScan has already succeeded, so the scan is closed here too, with zero counts and as not
    // complete.
    if (store) store->FinishScan(ScanCounts{}, false, error);
    return kScanExitUnusable;
  }
  Scanner& scanner = *started;

  ScanCounts counts;
  bool storeFailed = false;
  int outputError = 0;
  while (auto item = scanner.Next()) {
    // Counted first, so the counts given to Write and Update include this item.
    counts.Count(*item);
    // Looked at once per item, so a signal takes effect when Next returns the next one.
    if (caughtSignal != 0) scanner.Stop();
    if (item->kind == ScanItem::Kind::Read) {
      // After the first failed write nothing more is printed, but the remaining items still go to
      // the store.
      if (!item->jsonLine.empty() && outputError == 0 &&
          std::fwrite(item->jsonLine.data(), 1, item->jsonLine.size(), out) != item->jsonLine.size()) {
        outputError = errno != 0 ? errno : EIO;  // no one reads what follows: the scan stops
        scanner.Stop();
      }
      // A failed call or a file that is not audio: each failure the summary counts is named.
      if (!item->record.error.empty() && !request.quiet) {
        progress.Message(fmt::format("audioinfo: {}: {}", DisplayPath(item->path), item->record.error));
      }
    } else if (item->kind == ScanItem::Kind::Problem && !request.quiet) {
      progress.Message(ProblemLine(*item));
    }
    // The first failure ends all store writes, which also keeps its text in error for the message
    // below.
    if (store && !storeFailed && !store->Write(*item, counts, error)) {
      storeFailed = true;
      scanner.Stop();
    }
    progress.Update(counts);
    scanner.Recycle(std::move(item));
  }
  // Cleared so that an old errno isn't reported as the cause of a failed flush. Buffered lines may
  // fail only at this point.
  errno = 0;
  if (std::fflush(out) != 0 && outputError == 0) outputError = errno != 0 ? errno : EIO;
  if (std::ferror(out) && outputError == 0) outputError = EIO;
  // The signal is tested as well because one may arrive after the last item, when Stop was never
  // called. An error found only by the final flush doesn't make the scan incomplete, as the items
  // were all stored.
  const bool complete = scanner.Completed() && caughtSignal == 0 && !storeFailed;
  if (store && !storeFailed && !store->FinishScan(counts, complete, error)) storeFailed = true;
  progress.Finish();
  if (request.report) request.report->counts = counts;
  // The order of these returns sets which outcome wins: store failure, then output error, then
  // signal, then the counts.
  if (storeFailed) {
    if (request.report) request.report->error = error;
    std::fprintf(stderr, "audioinfo scan: %s; what was committed before stays\n", error.c_str());
    return kScanExitUnusable;
  }
  if (!request.quiet) {
    std::string summary = ScanSummary(counts, progress.ElapsedSeconds(), scanner.jobs());
    if (!complete) summary += " (interrupted: the next scan goes on from here)";
    std::fprintf(stderr, "%s\n", summary.c_str());
  }
  if (outputError != 0) {
    std::fprintf(stderr, "audioinfo scan: writing the output: %s\n", std::strerror(outputError));
    std::clearerr(out);  // told: the tool's own check of its output says nothing more
    return kScanExitFailures;
  }
  // SIGINT (2) gives 130 and SIGTERM (15) gives 143, as shells report them.
  if (caughtSignal != 0) return 128 + caughtSignal;
  // Vanished files, and problems not counted as failing, leave the status at 0.
  return counts.failed > 0 || counts.failingProblems > 0 ? kScanExitFailures : kScanExitOk;
}

}  // namespace audioinfo::cli
