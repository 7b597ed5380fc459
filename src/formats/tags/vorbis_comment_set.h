// Whether a merge changed any comment: the same entries, in whatever order
// the merge put them, are no change, and a save that would only reorder
// them writes nothing.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace audioinfo {

inline bool SameVorbisCommentSet(std::span<const std::string> a, std::span<const std::string> b) {
  if (a.size() != b.size()) return false;
  std::vector<std::string> x(a.begin(), a.end()), y(b.begin(), b.end());
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

}  // namespace audioinfo
