/*
 * Makes an open file's bytes equal to another's without giving it a new identity. Both files are
 * read whole into memory, the length of their common start is found, and a plan with at most one
 * patch goes to ApplyFilePatches. All checks and reads come before that call, so an early return
 * leaves the target untouched.
 */
#include "platform/linked_file_rewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/file_patch.h"

namespace audioinfo {
namespace {

constexpr std::int64_t kMostRewrittenInPlace = std::int64_t{256} << 20;

}  // namespace

WriteOutcome RewriteLinkedFileInPlace(const File& fresh, File& target) {
  const std::int64_t newLength = fresh.Size();
  const std::int64_t oldLength = target.Size();
  if (newLength < 0 || oldLength < 0) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "reading the file");
  if (std::max(newLength, oldLength) > kMostRewrittenInPlace) {
    return WriteOutcome::Refused("the file has other links and is too large to be rewritten in place", ErrFileAccess);
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(newLength));
  std::vector<std::uint8_t> old(static_cast<std::size_t>(oldLength));
  // Cleared so that a short read that sets no errno is reported as EIO, not as some older error.
  errno = 0;
  if (fresh.ReadAt(0, bytes.data(), bytes.size()) != newLength) {
    return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "reading the new file");
  }
  errno = 0;
  if (target.ReadAt(0, old.data(), old.size()) != oldLength) {
    return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "reading the file");
  }
  // The four-iterator form stops at the shorter end. Old "abcd" and new "abXd" give from = 2; new
  // "ab" also gives 2, its own size, so no patch is made and newLength alone carries the change.
  const auto same = std::mismatch(bytes.begin(), bytes.end(), old.begin(), old.end());
  const auto from = static_cast<std::size_t>(same.first - bytes.begin());
  PatchPlan plan;
  plan.newLength = newLength;
  if (from < bytes.size()) plan.patches.push_back({static_cast<std::int64_t>(from), {bytes.begin() + from, bytes.end()}});
  return ApplyFilePatches(target, plan);
}

}  // namespace audioinfo
