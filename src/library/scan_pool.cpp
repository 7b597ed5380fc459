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

// The walk hands items over, and workers take reads, this many at a time at
// most: one lock and one wake-up per batch instead of per file, which is what
// kept small-file scans from scaling. A worker takes less when the queue is
// short, so every worker has work near the walk's end.
constexpr std::size_t kFeedBatch = 32;
constexpr std::size_t kWorkBatch = 16;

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
  if (options_.window == 0) options_.window = 64 * static_cast<std::size_t>(jobs_);
  // One job reads on the thread that takes the results: no hand-over per
  // file. Workers start with the first file to read (a rescan that finds
  // everything up to date starts none).
  if (jobs_ == 1) {
    inlineObject_ = std::make_unique<AudioInformation2>();
    Configure(*inlineObject_);
  }
  feeder_ = std::thread([this] { Feed(); });
}

Scanner::~Scanner() {
  Stop();
  {
    std::lock_guard lock(mutex_);
    slots_.clear();
    work_.clear();
  }
  spaceFree_.notify_all();
  workReady_.notify_all();
  if (feeder_.joinable()) feeder_.join();  // after it, no worker is started
  for (std::thread& worker : workers_) worker.join();
}

void Scanner::Stop() {
  stopping_ = true;
  spaceFree_.notify_all();
}

bool Scanner::Push(std::vector<Pending>& batch) {
  if (batch.empty()) return !stopping_;
  std::unique_lock lock(mutex_);
  if (slots_.size() >= options_.window) {
    headReady_.notify_one();  // whatever waits in the window is taken meanwhile
    feederWaiting_ = true;
    spaceFree_.wait(lock, [&] { return stopping_ || slots_.size() <= options_.window / 2; });
    feederWaiting_ = false;
  }
  if (stopping_) return false;
  std::size_t reads = 0;
  for (Pending& pending : batch) {
    auto slot = std::make_shared<Slot>();
    slot->item = std::move(pending.item);
    slot->ready = !pending.needsRead;
    slots_.push_back(slot);
    if (pending.needsRead) {
      work_.push_back(std::move(slot));
      ++reads;
    }
  }
  batch.clear();
  if (reads > 0 && !inlineObject_ && workers_.empty()) StartWorkers();
  if (reads > 0 && !inlineObject_) {
    // One wake-up per worker the batch can keep busy.
    if (reads >= kWorkBatch * 2) {
      workReady_.notify_all();
    } else {
      workReady_.notify_one();
    }
  }
  // The taker is woken once per batch: it takes what is ready when it wakes
  // (a full window and the walk's end wake it too).
  headReady_.notify_one();
  return true;
}

void Scanner::StartWorkers() {
  for (unsigned i = 0; i < jobs_; ++i) {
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
  }
  jobs_ = workers_.empty() ? 1 : static_cast<unsigned>(workers_.size());
}

void Scanner::Feed() {
  TreeWalker walker(options_.roots, TreeWalker::Options{options_.statFiles});
  WalkEvent event;
  std::vector<std::string> removed;
  std::vector<Pending> batch;
  batch.reserve(kFeedBatch);
  auto add = [&](std::unique_ptr<ScanItem> item, bool needsRead) {
    batch.push_back(Pending{std::move(item), needsRead});
    return batch.size() < kFeedBatch || Push(batch);
  };
  auto addRemoved = [&] {
    for (std::string& path : removed) {
      auto item = std::make_unique<ScanItem>();
      item->kind = ScanItem::Kind::Removed;
      item->path = std::move(path);
      if (!add(std::move(item), false)) return false;
    }
    removed.clear();
    return true;
  };
  bool going = true;
  while (going && !stopping_ && walker.Next(event)) {
    auto item = std::make_unique<ScanItem>();
    if (event.kind == WalkEvent::Kind::Problem) {
      item->path = event.path;
      if (options_.known && event.contentUnknown) options_.known->Keep(event.path);
      item->kind = ScanItem::Kind::Problem;
      item->problem = std::move(event);
      going = add(std::move(item), false);
      continue;
    }
    item->hasStat = event.hasStat;
    item->stat = event.stat;
    item->listing = std::move(event.listing);
    bool unchanged = false;
    if (options_.known) {
      unchanged = options_.known->Advance(event.path, event.hasStat ? &event.stat : nullptr, item->wasKnown, removed);
      if (!addRemoved()) break;
    }
    item->path = std::move(event.path);
    item->kind = unchanged ? ScanItem::Kind::Unchanged : ScanItem::Kind::Read;
    going = add(std::move(item), !unchanged);
  }
  bool stopped = stopping_ || !going;
  if (!stopped && options_.known) {
    options_.known->Finish(removed);
    stopped = !addRemoved();
  }
  if (!stopped) stopped = !Push(batch);
  std::lock_guard lock(mutex_);
  completed_ = !stopped && !stopping_;
  feedDone_ = true;
  workReady_.notify_all();
  headReady_.notify_all();
}

namespace {

// The path itself is gone (a broken link is still there).
bool Gone(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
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
      item.kind = ScanItem::Kind::Vanished;
      return;
    }
    if (options_.statFiles && item.hasStat) {
      // A file that changed since it was walked, or while it was read, is
      // read once more; the row keeps the stat from before the read, so a
      // change that went on is seen by the next scan.
      FileStat after;
      if (!StatPath(item.path, after)) {
        if (Gone(item.path)) {
          item.kind = ScanItem::Kind::Vanished;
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
  std::vector<std::shared_ptr<Slot>> taken;
  taken.reserve(kWorkBatch);
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [&] { return !work_.empty() || feedDone_ || stopping_; });
      if (work_.empty()) {
        if (feedDone_ || stopping_) return;
        continue;
      }
      const std::size_t share = std::clamp<std::size_t>(work_.size() / jobs_, 1, kWorkBatch);
      for (std::size_t i = 0; i < share; ++i) {
        taken.push_back(std::move(work_.front()));
        work_.pop_front();
      }
    }
    for (const std::shared_ptr<Slot>& slot : taken) {
      ReadOne(object, *slot->item);
      SetErrorInfo(nullptr);
    }
    std::lock_guard lock(mutex_);
    bool head = false;
    for (const std::shared_ptr<Slot>& slot : taken) {
      slot->ready = true;
      head = head || (!slots_.empty() && slots_.front() == slot);
    }
    taken.clear();
    if (head) headReady_.notify_one();
  }
}

std::unique_ptr<ScanItem> Scanner::Next() {
  if (!taken_.empty()) return TakeReady();
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!slots_.empty() && slots_.front()->ready) break;
    if (slots_.empty() && feedDone_) return nullptr;
    if (inlineObject_ && !work_.empty()) {
      // Without workers the head's read is done here, in order.
      std::shared_ptr<Slot> slot = std::move(work_.front());
      work_.pop_front();
      lock.unlock();
      ReadOne(*inlineObject_, *slot->item);
      SetErrorInfo(nullptr);
      lock.lock();
      slot->ready = true;
      continue;
    }
    headReady_.wait(lock);
  }
  // Every ready item at the head comes out under this one lock.
  while (!slots_.empty() && slots_.front()->ready) {
    taken_.push_back(std::move(slots_.front()->item));
    slots_.pop_front();
  }
  // The walk waits for half the window to be free: it wakes once per many files.
  if (feederWaiting_ && slots_.size() <= options_.window / 2) spaceFree_.notify_one();
  lock.unlock();
  return TakeReady();
}

void Scanner::NextBatch(std::vector<std::unique_ptr<ScanItem>>& out) {
  std::unique_ptr<ScanItem> first = Next();
  if (!first) return;
  out.push_back(std::move(first));
  while (!taken_.empty()) out.push_back(TakeReady());
}

std::unique_ptr<ScanItem> Scanner::TakeReady() {
  std::unique_ptr<ScanItem> item = std::move(taken_.front());
  taken_.pop_front();
  return item;
}

}  // namespace audioinfo::cli
