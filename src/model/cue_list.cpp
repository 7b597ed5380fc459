#include "audioinfo/cue_list.h"

#include <algorithm>
#include <iterator>

namespace audioinfo {

void CueList::InsertCueAfterCurrent(CuePoint cue) {
  auto at = cues_.begin() + (current_ + 1);
  cues_.insert(at, std::move(cue));
  ++current_;
}

void CueList::InsertCueSorted(CuePoint cue) {
  if (cues_.empty()) {
    InsertCueAfterCurrent(std::move(cue));
    return;
  }
  if (cues_.front().position > cue.position) {
    cues_.insert(cues_.begin(), std::move(cue));
    current_ = 0;
    return;
  }
  // Walk from the first cue while the next one lies before the new position.
  std::size_t place = 0;
  while (place + 1 < cues_.size() && cues_[place + 1].position < cue.position) ++place;
  current_ = static_cast<std::int32_t>(place);
  InsertCueAfterCurrent(std::move(cue));
}

void CueList::SelectCue(std::int32_t n) {
  if (cues_.empty()) return;
  n = std::clamp(n, std::int32_t{1}, cueCount());
  current_ = n - 1;
}

void CueList::SortCues() {
  // Repeated neighbour exchanges of an earlier, greater position give exactly
  // a stable sort by position; the current place is kept.
  std::stable_sort(cues_.begin(), cues_.end(),
                   [](const CuePoint& a, const CuePoint& b) { return a.position < b.position; });
}

void CueList::DeleteCurrentCue() {
  if (current_ < 0) return;
  cues_.erase(cues_.begin() + current_);
  if (cues_.empty()) {
    current_ = -1;
  } else if (current_ >= cueCount()) {
    current_ = cueCount() - 1;  // the last cue went: its predecessor becomes current
  }
}

void CueList::ClearCues() {
  cues_.clear();
  current_ = -1;
}

}  // namespace audioinfo
