#include "platform/file_patch.h"

#include <algorithm>
#include <cerrno>

namespace audioinfo {
namespace {

struct SavedRegion {
  std::int64_t offset;
  std::vector<std::uint8_t> bytes;  // what the file held there (up to its old end)
};

WriteOutcome Failure(const char* operation) { return WriteOutcome::SystemError(errno != 0 ? errno : EIO, operation); }

// Puts the old bytes and length back; best effort, as the failure that led
// here may stand in the way too.
void Restore(File& file, const std::vector<SavedRegion>& saved, std::int64_t oldLength) {
  for (const SavedRegion& region : saved) file.WriteAt(region.offset, region.bytes.data(), region.bytes.size());
  file.Truncate(oldLength);
}

}  // namespace

WriteOutcome ApplyFilePatches(File& file, const PatchPlan& plan) {
  errno = 0;
  const std::int64_t oldLength = file.Size();
  if (oldLength < 0) return Failure("reading the file's length");
  std::int64_t end = oldLength;
  for (const FilePatch& patch : plan.patches) {
    if (patch.offset < 0) return WriteOutcome::Refused("a patch before the start of the file", ErrInvalidParameter);
    end = std::max(end, patch.offset + static_cast<std::int64_t>(patch.bytes.size()));
  }
  const std::int64_t newLength = plan.newLength >= 0 ? plan.newLength : end;

  std::vector<SavedRegion> saved;
  saved.reserve(plan.patches.size());
  for (const FilePatch& patch : plan.patches) {
    const std::int64_t inFile = std::clamp<std::int64_t>(oldLength - patch.offset, 0,
                                                         static_cast<std::int64_t>(patch.bytes.size()));
    SavedRegion region{patch.offset, std::vector<std::uint8_t>(static_cast<std::size_t>(inFile))};
    if (inFile > 0 && file.ReadAt(patch.offset, region.bytes.data(), region.bytes.size()) != inFile) {
      return Failure("reading the bytes to be replaced");
    }
    saved.push_back(std::move(region));
  }

  // Growth first: the bytes beyond the old end, then the rest in place.
  std::vector<const FilePatch*> order;
  for (const FilePatch& patch : plan.patches) order.push_back(&patch);
  std::stable_partition(order.begin(), order.end(), [&](const FilePatch* p) {
    return p->offset + static_cast<std::int64_t>(p->bytes.size()) > oldLength;
  });
  for (const FilePatch* patch : order) {
    errno = 0;
    if (!file.WriteAt(patch->offset, patch->bytes.data(), patch->bytes.size())) {
      WriteOutcome failed = Failure("writing");
      Restore(file, saved, oldLength);
      return failed;
    }
  }
  errno = 0;
  if (newLength != end && !file.Truncate(newLength)) {
    WriteOutcome failed = Failure("setting the file's length");
    Restore(file, saved, oldLength);
    return failed;
  }
  return WriteOutcome::Success();
}

}  // namespace audioinfo
