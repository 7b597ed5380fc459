// The scan's worker pool: a walk feeds N workers, each with its own object,
// and the results come out in the walk's order, whatever N is. At most a
// window of items waits at a time, so memory stays flat however many
// files there are. The walk, the workers and the taker share no lock per
// file: each worker takes the next file with one atomic step, and threads
// sleep and wake only when one runs out of work for a batch of files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
    std::size_t window = 0;          // items walked and not yet taken, at most; 0: 512 per worker (8192 at most)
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
  // Gives a taken item back for a later file, so that no thread frees (or
  // allocates anew) the storage of another thread's reads, which is what
  // keeps threads of one process apart. Optional; from the taking thread.
  void Recycle(std::unique_ptr<ScanItem> item);
  // Ends the scan early: reads under way finish and come out in order; the
  // items from the first one no worker had begun on are left out.
  void Stop();
  // The walk reached its end and every item came out (not stopped).
  bool Completed() const { return completed_ && !stopping_; }
  // The worker threads that read (fewer than asked for when the system
  // refused some); final once Next has returned nothing.
  unsigned jobs() const { return jobs_; }

 private:
  // A place in the ring of items between the walk and Next, for the item of
  // sequence number n at n % size. Empty -> ToRead or Ready (the walk) ->
  // Reading -> Ready (a worker) -> Empty (Next).
  enum class SlotState : std::uint8_t { Empty, ToRead, Reading, Ready };
  struct Slot {
    std::unique_ptr<ScanItem> item;
    std::atomic<SlotState> state{SlotState::Empty};
  };
  static constexpr std::uint64_t kNoOne = ~std::uint64_t{0};

  Slot& SlotOf(std::uint64_t sequence) { return ring_[sequence % ring_.size()]; }
  void Feed();
  // Makes slots [published_, end) visible to the workers and Next.
  void Publish(std::uint64_t end, bool reads);
  // Starts the workers (the walk's thread); fewer when the system refuses
  // threads, and none then the reads happen in Next.
  void StartWorkers();
  void Work();
  // An item for the walk to fill: a recycled one when there is one.
  std::unique_ptr<ScanItem> TakeSpare();
  // Next and NextBatch: the head item, waiting for it or not.
  std::unique_ptr<ScanItem> Take(bool wait);
  // Next's thread sleeps until the slot of sequence is ready (or published, or the scan ends).
  void WaitForSlot(std::uint64_t sequence);
  void WakeAll();
  void ReadOne(AudioInformation2& object, ScanItem& item);
  void Configure(AudioInformation2& object) const;

  Options options_;
  std::vector<Slot> ring_;
  // Sequence numbers, each on a cache line of its own: slots before
  // published_ are filled by the walk, before claimed_ taken by a worker,
  // before consumed_ taken by Next.
  alignas(64) std::atomic<std::uint64_t> published_{0};
  alignas(64) std::atomic<std::uint64_t> claimed_{0};
  alignas(64) std::atomic<std::uint64_t> consumed_{0};
  // Who sleeps, and for what: the slot whose readiness wakes Next, the
  // consumed_ count that wakes the walk, the workers waiting for slots.
  alignas(64) std::atomic<std::uint64_t> headWaitsFor_{kNoOne};
  std::atomic<std::uint64_t> walkWaitsFor_{kNoOne};
  std::atomic<unsigned> workersAsleep_{0};
  std::atomic<bool> feedDone_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> completed_{false};
  std::atomic<bool> readsInNext_{false};  // no workers: Next reads
  std::atomic<unsigned> jobs_{1};
  bool ended_ = false;  // Next has returned nothing (Next's thread only)
  std::mutex sleepMutex_;
  std::condition_variable workReady_;
  std::condition_variable headReady_;
  std::condition_variable spaceFree_;
  // Recycled items: given back by Next's caller in batches, taken by the walk.
  std::mutex spareMutex_;
  std::vector<std::unique_ptr<ScanItem>> spares_;
  std::vector<std::unique_ptr<ScanItem>> returned_;  // Next's thread
  std::vector<std::unique_ptr<ScanItem>> stock_;     // the walk's thread
  std::unique_ptr<AudioInformation2> inlineObject_;  // one job: reads happen in Next
  std::thread feeder_;
  std::vector<std::thread> workers_;
};

}  // namespace audioinfo::cli
