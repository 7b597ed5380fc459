#include "library/scan_pool.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "library/audio_check.h"
#include "audioinfo/error_info.h"
#include "platform/text.h"

namespace audioinfo::cli {
namespace {

// The walk makes its items visible (and wakes sleeping workers) this many
// at a time; Next sleeps until the last of the next this many is read.
constexpr std::uint64_t kFeedBatch = 32;
constexpr std::uint64_t kTakeBatch = 64;
// Items waiting at most, per worker: a worker held up for several
// milliseconds (another process took its core) holds up no other, for
// about 5 KB a small file's item.
constexpr std::size_t kWindowPerJob = 512;
constexpr std::size_t kLeastWindow = 4 * kTakeBatch;
constexpr std::size_t kMostWindow = 8192;
// Taken items go back to the walk this many at a time.
constexpr std::size_t kRecycleBatch = 64;
constexpr std::size_t kLargestKeptLine = 64 * 1024;
constexpr std::size_t kMostKeptTags = 256;

// One job per core the process may run on (taskset, a container's CPU
// set), not per core of the machine: more threads than cores only wait.
unsigned DefaultJobs() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

}  // namespace

void ScanCounts::Count(const ScanItem& item) {
  switch (item.kind) {
    case ScanItem::Kind::Read:
      ++seen;
      ++read;
      if (!item.record.error.empty()) ++failed;
      break;
    case ScanItem::Kind::Unchanged:
      ++seen;
      ++unchanged;
      break;
    case ScanItem::Kind::Removed:
      ++removed;
      break;
    case ScanItem::Kind::Vanished:
      ++seen;
      ++vanished;
      if (item.wasKnown) ++removed;
      break;
    case ScanItem::Kind::Problem:
      ++problems;
      if (item.problem.failure) ++failingProblems;
      break;
  }
}

std::string ReadSettings::Text() const {
  // picture-sha256 only when on: rows of the scans before it stay current.
  return fmt::format("tag-version={} fast={} diagnostics={} wma={}{}",
                     tagVersionAuto ? std::string("auto") : std::to_string(tagVersion.value_or(1)), fast ? 1 : 0,
                     diagnostics ? 1 : 0, wma ? 1 : 0, pictureHashes ? " picture-sha256=1" : "");
}

AutomationString HostNameOfPath(const std::string& path) { return FromPath(path); }

Scanner::Scanner(Options options) : options_(std::move(options)) {
  jobs_ = options_.jobs > 0 ? options_.jobs : DefaultJobs();
  if (options_.window == 0) options_.window = std::min(kWindowPerJob * static_cast<std::size_t>(jobs_), kMostWindow);
  options_.window = std::max(options_.window, kLeastWindow);
  ring_ = std::vector<Slot>(options_.window);
  returned_.reserve(kRecycleBatch);
  // One job reads on the thread that takes the results: no hand-over per
  // file. Workers start with the first file to read (a rescan that finds
  // everything up to date starts none).
  if (jobs_ == 1) {
    inlineObject_ = std::make_unique<AudioInformation2>();
    Configure(*inlineObject_);
    readsInNext_ = true;
  }
  feeder_ = std::thread([this] { Feed(); });
}

Scanner::~Scanner() {
  Stop();
  if (feeder_.joinable()) feeder_.join();  // after it, no worker is started
  for (std::thread& worker : workers_) worker.join();
}

void Scanner::WakeAll() {
  { std::lock_guard lock(sleepMutex_); }
  workReady_.notify_all();
  headReady_.notify_all();
  spaceFree_.notify_all();
}

void Scanner::Stop() {
  stopping_ = true;
  WakeAll();
}

std::unique_ptr<ScanItem> Scanner::TakeSpare() {
  if (stock_.empty()) {
    std::lock_guard lock(spareMutex_);
    stock_.swap(spares_);
  }
  if (stock_.empty()) return std::make_unique<ScanItem>();
  std::unique_ptr<ScanItem> item = std::move(stock_.back());
  stock_.pop_back();
  return item;
}

void Scanner::Recycle(std::unique_ptr<ScanItem> item) {
  // An item that held a huge file's line or tags is let go: the ring keeps
  // only what small files need.
  if (!item || item->jsonLine.capacity() > kLargestKeptLine || item->record.tags.size() > kMostKeptTags) return;
  returned_.push_back(std::move(item));
  if (returned_.size() < kRecycleBatch) return;
  std::lock_guard lock(spareMutex_);
  for (std::unique_ptr<ScanItem>& spare : returned_) spares_.push_back(std::move(spare));
  returned_.clear();
}

void Scanner::Publish(std::uint64_t end, bool reads) {
  const std::uint64_t start = published_.load(std::memory_order_relaxed);
  if (end == start) return;
  if (reads && !readsInNext_ && workers_.empty()) StartWorkers();
  published_.store(end, std::memory_order_seq_cst);
  if (reads && workersAsleep_.load(std::memory_order_seq_cst) > 0) {
    { std::lock_guard lock(sleepMutex_); }
    workReady_.notify_all();
  }
  // Next waits for a slot of this batch: it is ready (nothing to read), or
  // Next finds it to read and waits for its worker.
  const std::uint64_t waited = headWaitsFor_.load(std::memory_order_seq_cst);
  if (waited != kNoOne && waited >= start && waited < end) {
    { std::lock_guard lock(sleepMutex_); }
    headReady_.notify_one();
  }
}

void Scanner::StartWorkers() {
  unsigned asked = jobs_;
  for (unsigned i = 0; i < asked; ++i) {
    try {
      if (options_.beforeWorkerStartForTesting) options_.beforeWorkerStartForTesting();
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the system gives no more threads (a limit on processes): go on with those it gave
    }
  }
  if (workers_.empty()) {
    // Not one: the reads happen in Next, as with one job.
    inlineObject_ = std::make_unique<AudioInformation2>();
    Configure(*inlineObject_);
    readsInNext_ = true;
  }
  jobs_ = workers_.empty() ? 1 : static_cast<unsigned>(workers_.size());
}

namespace {

// Resets what the walk sets in an item taken from the spares; the record is
// the reader's (a recycled one is overwritten by the read).
void PrepareItem(ScanItem& item, ScanItem::Kind kind) {
  item.kind = kind;
  item.hasStat = false;
  item.stat = FileStat{};
  item.listing.reset();
  item.wasKnown = false;
  item.changedDuringRead = false;
  item.jsonLine.clear();
  if (kind != ScanItem::Kind::Read && !item.record.file.empty()) item.record = FileRecord{};
  if (kind != ScanItem::Kind::Problem && !item.problem.path.empty()) item.problem = WalkEvent{};
}

}  // namespace

void Scanner::Feed() {
  TreeWalker walker(options_.roots, TreeWalker::Options{options_.statFiles});
  WalkEvent event;
  std::vector<std::string> removed;
  const std::uint64_t size = ring_.size();
  std::uint64_t next = 0;   // the sequence number of the next item
  bool reads = false;       // the items not yet published hold a read
  // Puts an item in the ring, waiting for room; false when the scan is stopping.
  auto add = [&](std::unique_ptr<ScanItem> item, bool needsRead) {
    if (next - consumed_.load(std::memory_order_acquire) >= size) {
      Publish(next, reads);
      reads = false;
      // Woken once half the ring is free: once per many files.
      std::unique_lock lock(sleepMutex_);
      walkWaitsFor_.store(next - size + size / 2 + 1, std::memory_order_seq_cst);
      spaceFree_.wait(lock, [&] {
        return stopping_.load() || next - consumed_.load(std::memory_order_seq_cst) < size / 2;
      });
      walkWaitsFor_.store(kNoOne, std::memory_order_relaxed);
    }
    if (stopping_) return false;
    Slot& slot = SlotOf(next);
    slot.item = std::move(item);
    slot.state.store(needsRead ? SlotState::ToRead : SlotState::Ready, std::memory_order_release);
    reads = reads || needsRead;
    ++next;
    if (next - published_.load(std::memory_order_relaxed) >= kFeedBatch) {
      Publish(next, reads);
      reads = false;
    }
    return true;
  };
  auto addRemoved = [&] {
    for (std::string& path : removed) {
      auto item = TakeSpare();
      PrepareItem(*item, ScanItem::Kind::Removed);
      item->path = std::move(path);
      if (!add(std::move(item), false)) return false;
    }
    removed.clear();
    return true;
  };
  bool going = true;
  while (going && !stopping_ && walker.Next(event)) {
    std::unique_ptr<ScanItem> item = TakeSpare();
    if (event.kind == WalkEvent::Kind::Problem) {
      PrepareItem(*item, ScanItem::Kind::Problem);
      item->path = event.path;
      if (options_.known && event.contentUnknown) options_.known->Keep(event.path);
      item->problem = std::move(event);
      going = add(std::move(item), false);
      continue;
    }
    bool unchanged = false;
    bool wasKnown = false;
    if (options_.known) {
      unchanged = options_.known->Advance(event.path, event.hasStat ? &event.stat : nullptr, wasKnown, removed);
      if (!addRemoved()) break;
    }
    PrepareItem(*item, unchanged ? ScanItem::Kind::Unchanged : ScanItem::Kind::Read);
    item->wasKnown = wasKnown;
    item->hasStat = event.hasStat;
    item->stat = event.stat;
    item->listing = std::move(event.listing);
    item->path.assign(event.path);  // into the recycled item's room
    going = add(std::move(item), !unchanged);
  }
  bool stopped = stopping_ || !going;
  if (!stopped && options_.known) {
    options_.known->Finish(removed);
    stopped = !addRemoved();
  }
  Publish(next, reads);
  completed_ = !stopped && !stopping_;
  feedDone_.store(true, std::memory_order_seq_cst);
  WakeAll();
}

namespace {

// The path itself is gone (a broken link is still there).
bool Gone(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// A recycled item keeps no record of another file.
void MarkVanished(ScanItem& item) {
  item.kind = ScanItem::Kind::Vanished;
  if (!item.record.file.empty()) item.record = FileRecord{};
}

}  // namespace

void Scanner::ReadOne(AudioInformation2& object, ScanItem& item) {
  const AutomationString name = HostNameOfPath(item.path);
  // The read's open takes the walk's word on side files in the folder.
  std::optional<ListedFileScope> listed;
  if (item.listing) listed.emplace(item.path, *item.listing);
  for (int attempt = 0;; ++attempt) {
    // The genre text outlives a read in the object: each file is read as by
    // an object of its own.
    object.put_infoGenreS(std::u16string());
    if (options_.beforeReadForTesting) options_.beforeReadForTesting(item.path, attempt);
    HRESULT hr = object.GetAudioInformation(name);
    // As `audioinfo --json` has it: the failure's message, or why the file is not audio.
    std::string error = Failed(hr) ? ErrorMessage(hr) : NotAudioReason(object, item.path).value_or(std::string());
    if (Failed(hr) && Gone(item.path)) {
      MarkVanished(item);
      return;
    }
    if (options_.statFiles && item.hasStat) {
      // A file that changed since it was walked, or while it was read, is
      // read once more; the row keeps the stat from before the read, so a
      // change that went on is seen by the next scan.
      FileStat after;
      if (!StatPath(item.path, after)) {
        if (Gone(item.path)) {
          MarkVanished(item);
          return;
        }
      } else if (!after.SameFile(item.stat)) {
        if (attempt == 0) {
          item.stat = after;
          continue;
        }
        item.changedDuringRead = true;
      }
    }
    CaptureRecord(item.record, item.path, hr, error, object,
                  {.findings = options_.settings.diagnostics, .pictureHashes = options_.settings.pictureHashes});
    if (options_.makeJsonLines) AppendJsonLine(item.jsonLine, item.record);
    return;
  }
}

void Scanner::Configure(AudioInformation2& object) const {
  const ReadSettings& settings = options_.settings;
  object.put_mp3TagVersionAuto(settings.tagVersionAuto);
  if (settings.tagVersion) object.put_mp3TagInfoVersion(static_cast<std::int16_t>(*settings.tagVersion));
  if (settings.fast) object.put_mp3FastAnalysis(1);
  if (!settings.wma) object.put_WmaFormatEnabled(0);
  // Always on: a file that is not audio is told by the findings' reason;
  // they are kept only when asked for.
  object.put_DiagnosticsEnabled(true);
}

void Scanner::Work() {
  AudioInformation2 object;
  Configure(object);
  for (;;) {
    if (stopping_.load(std::memory_order_relaxed)) return;
    // One atomic step per file: a worker slowed down holds up one file, not a batch.
    const std::uint64_t sequence = claimed_.fetch_add(1, std::memory_order_relaxed);
    if (sequence >= published_.load(std::memory_order_acquire)) {
      std::unique_lock lock(sleepMutex_);
      workersAsleep_.fetch_add(1, std::memory_order_seq_cst);
      workReady_.wait(lock, [&] {
        return sequence < published_.load(std::memory_order_seq_cst) || feedDone_.load(std::memory_order_seq_cst) ||
               stopping_.load(std::memory_order_seq_cst);
      });
      workersAsleep_.fetch_sub(1, std::memory_order_relaxed);
      // Past the walk's end, or stopped before it was walked.
      if (sequence >= published_.load(std::memory_order_acquire)) return;
    }
    // An item with nothing to read may be taken already, and its slot
    // filled with a later one. Whoever turns ToRead into Reading reads it,
    // so each item is read once; Next never takes one being read.
    Slot& slot = SlotOf(sequence);
    if (consumed_.load(std::memory_order_acquire) > sequence) continue;
    SlotState expected = SlotState::ToRead;
    if (!slot.state.compare_exchange_strong(expected, SlotState::Reading, std::memory_order_acq_rel)) continue;
    ReadOne(object, *slot.item);
    SetErrorInfo(nullptr);
    slot.state.store(SlotState::Ready, std::memory_order_seq_cst);
    // Next may wait for this slot under a later number than the one taken.
    const std::uint64_t waited = headWaitsFor_.load(std::memory_order_seq_cst);
    if (waited != kNoOne && &SlotOf(waited) == &slot) {
      { std::lock_guard lock(sleepMutex_); }
      headReady_.notify_one();
    }
  }
}

void Scanner::WaitForSlot(std::uint64_t sequence) {
  std::unique_lock lock(sleepMutex_);
  headWaitsFor_.store(sequence, std::memory_order_seq_cst);
  headReady_.wait(lock, [&] {
    if (sequence >= published_.load(std::memory_order_seq_cst)) {
      return feedDone_.load(std::memory_order_seq_cst) || stopping_.load(std::memory_order_seq_cst);
    }
    const SlotState state = SlotOf(sequence).state.load(std::memory_order_seq_cst);
    return state == SlotState::Ready || readsInNext_.load(std::memory_order_seq_cst) ||
           (state == SlotState::ToRead && stopping_.load(std::memory_order_seq_cst));
  });
  headWaitsFor_.store(kNoOne, std::memory_order_relaxed);
}

std::unique_ptr<ScanItem> Scanner::Take(bool wait) {
  while (!ended_) {
    const std::uint64_t head = consumed_.load(std::memory_order_relaxed);  // written by this thread alone
    const std::uint64_t published = published_.load(std::memory_order_acquire);
    if (head >= published) {
      // The walk's end, or a stop: what the walk adds now is left out.
      if (feedDone_.load(std::memory_order_acquire) || stopping_) {
        if (head >= published_.load(std::memory_order_acquire)) ended_ = true;
        continue;
      }
      if (!wait) return nullptr;
      WaitForSlot(head);
      continue;
    }
    Slot& slot = SlotOf(head);
    const SlotState state = slot.state.load(std::memory_order_acquire);
    if (state != SlotState::Ready) {
      if (readsInNext_.load(std::memory_order_acquire)) {
        if (stopping_) {
          ended_ = true;
          continue;
        }
        if (!wait) return nullptr;
        // Without workers the head's read is done here, in order.
        ReadOne(*inlineObject_, *slot.item);
        SetErrorInfo(nullptr);
      } else if (stopping_ && state == SlotState::ToRead) {
        ended_ = true;  // no worker began it before the stop
        continue;
      } else {
        if (!wait) return nullptr;
        // Woken by the last unread item of the next batch, not by each file
        // (by the head itself once the scan stops).
        std::uint64_t last = stopping_ ? head : std::min(published, head + kTakeBatch) - 1;
        while (last > head && SlotOf(last).state.load(std::memory_order_acquire) == SlotState::Ready) --last;
        WaitForSlot(last);
        continue;
      }
    }
    std::unique_ptr<ScanItem> item = std::move(slot.item);
    slot.state.store(SlotState::Empty, std::memory_order_relaxed);
    consumed_.store(head + 1, std::memory_order_seq_cst);
    const std::uint64_t walkWaits = walkWaitsFor_.load(std::memory_order_seq_cst);
    if (walkWaits != kNoOne && head + 1 >= walkWaits) {
      { std::lock_guard lock(sleepMutex_); }
      spaceFree_.notify_one();
    }
    return item;
  }
  return nullptr;
}

std::unique_ptr<ScanItem> Scanner::Next() { return Take(true); }

void Scanner::NextBatch(std::vector<std::unique_ptr<ScanItem>>& out) {
  std::unique_ptr<ScanItem> first = Take(true);
  if (!first) return;
  out.push_back(std::move(first));
  while (std::unique_ptr<ScanItem> item = Take(false)) out.push_back(std::move(item));
}

}  // namespace audioinfo::cli
