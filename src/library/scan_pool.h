// The scan's worker pool: a walk feeds N workers, each with its own object,
// and the results come out in the walk's order, whatever N is. At most a
// window of results waits at a time, so memory stays flat however many
// files there are.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "library/read_record.h"
#include "library/scan_walker.h"

namespace audioinfo::cli {

// How each file is read: the object's settings.
struct ReadSettings {
  std::optional<int> tagVersion;  // 1 or 2; none: the object's own (mp3TagInfoVersion 1)
  bool tagVersionAuto = false;    // the tags the file has, as --tag-version auto
  bool fast = false;
  bool diagnostics = false;
  bool wma = true;
  bool pictureHashes = false;  // each picture's sha256 (its image read)

  // The settings as stored with a row: a row read otherwise is read again.
  std::string Text() const;
};

// The name of a walked path as the object takes it.
AutomationString HostNameOfPath(const std::string& path);

// What a scan met, as its summary and the scans table count it.
struct ScanCounts {
  std::int64_t seen = 0;       // files walked
  std::int64_t read = 0;       // files read (the others were up to date)
  std::int64_t unchanged = 0;
  std::int64_t failed = 0;     // reads that returned a failure or found no audio of the type
  std::int64_t removed = 0;    // rows of files that are gone
  std::int64_t vanished = 0;   // files gone between the walk and the read
  std::int64_t problems = 0;   // folders that could not be walked, link loops, missing roots
  std::int64_t failingProblems = 0;

  void Count(const struct ScanItem& item);
};

// One step of the scan, in the walk's order.
struct ScanItem {
  enum class Kind {
    Read,       // a file read now: record
    Unchanged,  // a file whose row is up to date: not read
    Removed,    // a row whose file is gone
    Vanished,   // a file that was walked but was gone when it was read
    Problem,    // something that could not be walked
  };
  Kind kind = Kind::Read;
  std::string path;
  bool hasStat = false;
  FileStat stat;           // taken before the read that gave record
  std::shared_ptr<const FolderListing> listing;  // the walk's listing of a regular file's folder
  bool wasKnown = false;   // Read: the database had a row for it
  bool changedDuringRead = false;
  FileRecord record;
  std::string jsonLine;    // Read, when asked for
  WalkEvent problem;       // Problem
};

// What the database knew before the scan, visited in the walk's order.
class KnownFiles {
 public:
  virtual ~KnownFiles() = default;
  // Paths come in increasing byte order. Known paths before path were not
  // walked: they go to removed. True when path is known with the same stat
  // and settings (known tells whether it is known at all).
  virtual bool Advance(const std::string& path, const FileStat* stat, bool& known,
                       std::vector<std::string>& removed) = 0;
  // Known paths under a folder (or the path itself) whose content the walk
  // could not see are kept: they are passed over, not removed.
  virtual void Keep(const std::string& path) = 0;
  // The walk is over: every known path not seen is gone.
  virtual void Finish(std::vector<std::string>& removed) = 0;
};

class Scanner {
 public:
  struct Options {
    std::vector<std::string> roots;  // from OrderRoots
    unsigned jobs = 0;               // 0: one per core
    ReadSettings settings;
    bool statFiles = false;          // stat files as they are walked, and again after each read
    bool makeJsonLines = false;      // workers make each read's JSON line
    KnownFiles* known = nullptr;     // incremental: skip what is up to date
    std::size_t window = 0;          // results waiting at most; 0: 64 per worker
    // Test seam: runs on the worker before each read of a file (attempt 0, then 1 when it is read again).
    std::function<void(const std::string& path, int attempt)> beforeReadForTesting;
    // Test seam: runs before each worker thread is started; throwing std::system_error stands for a
    // system that gives no more threads.
    std::function<void()> beforeWorkerStartForTesting;
  };

  explicit Scanner(Options options);
  // Stops the walk and the workers and waits for them.
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // The next item in the walk's order; none at the end. Blocks until it is ready.
  std::unique_ptr<ScanItem> Next();
  // The next items in order, at least one (none at the end): what is ready
  // comes out at once, so a caller that must take a lock per call (Python's)
  // takes it once per batch.
  void NextBatch(std::vector<std::unique_ptr<ScanItem>>& out);
  // Ends the walk early: items already handed to workers still come out.
  void Stop();
  // The walk reached its end (not stopped).
  bool Completed() const { return completed_; }
  // The worker threads that read (fewer than asked for when the system
  // refused some); final once Next has returned nothing.
  unsigned jobs() const { return jobs_; }

 private:
  struct Slot {
    std::unique_ptr<ScanItem> item;
    bool ready = false;
  };
  // An item the walk has made, before it is handed over.
  struct Pending {
    std::unique_ptr<ScanItem> item;
    bool needsRead = false;
  };

  void Feed();
  // Starts the workers (with the lock held); fewer when the system refuses
  // threads, and none then the reads happen in Next.
  void StartWorkers();
  void Work();
  // Adds the walk's items in order, emptying batch; false when the scan is stopping.
  bool Push(std::vector<Pending>& batch);
  // The next of the items Next took from the head at once.
  std::unique_ptr<ScanItem> TakeReady();
  void ReadOne(AudioInformation2& object, ScanItem& item);
  void Configure(AudioInformation2& object) const;

  Options options_;
  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable headReady_;
  std::condition_variable spaceFree_;
  std::deque<std::shared_ptr<Slot>> slots_;  // in order
  std::deque<std::shared_ptr<Slot>> work_;   // waiting for a worker
  std::deque<std::unique_ptr<ScanItem>> taken_;  // ready, taken by Next, not yet returned (Next's thread only)
  bool feedDone_ = false;
  bool feederWaiting_ = false;
  unsigned jobs_ = 1;
  std::unique_ptr<AudioInformation2> inlineObject_;  // one job: reads happen in Next
  std::atomic<bool> stopping_{false};
  std::atomic<bool> completed_{false};
  std::thread feeder_;
  std::vector<std::thread> workers_;
};

}  // namespace audioinfo::cli
