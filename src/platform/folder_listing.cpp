#include "platform/folder_listing.h"

#include <chrono>

#include "platform/save_recovery.h"

namespace audioinfo {
namespace {

// Change times may trail the clock (a coarse clock, whole seconds on some
// file systems): a file changed this shortly before the listing began is
// looked at as before.
constexpr std::int64_t kChangeTimeMarginNs = 2'000'000'000;
// A step of the system clock larger than this since the listing began
// makes its word void.
constexpr std::int64_t kClockStepNs = 500'000'000;

thread_local const Path* listedPath = nullptr;
thread_local const FolderListing* listedFolder = nullptr;

std::int64_t SystemClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t SteadyClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool FolderListing::RulesOutSideFilesOf(std::int64_t changedNs) const {
  if (sideFileSeen || !timesTrusted || changedNs < 0) return false;
  if (changedNs >= startedNs - kChangeTimeMarginNs) return false;
  // Both clocks are read without a system call.
  const std::int64_t offset = SystemClockNs() - SteadyClockNs();
  return offset - clockOffsetNs < kClockStepNs && clockOffsetNs - offset < kClockStepNs;
}

FolderListing StartFolderListing(int folderDescriptor) {
  FolderListing listing;
  listing.startedNs = SystemClockNs();
  listing.clockOffsetNs = listing.startedNs - SteadyClockNs();
  listing.timesTrusted = ChangeTimesFromThisClock(folderDescriptor);
  return listing;
}

void NoteListedName(FolderListing& listing, std::string_view name) {
  if (name.substr(0, kSideFilePrefix.size()) == kSideFilePrefix) listing.sideFileSeen = true;
}

ListedFileScope::ListedFileScope(const Path& path, const FolderListing& listing)
    : previousPath_(listedPath), previousListing_(listedFolder) {
  listedPath = &path;
  listedFolder = &listing;
}

ListedFileScope::~ListedFileScope() {
  listedPath = previousPath_;
  listedFolder = previousListing_;
}

const FolderListing* ListingOfFile(const Path& path) {
  return listedFolder && listedPath && *listedPath == path ? listedFolder : nullptr;
}

}  // namespace audioinfo
