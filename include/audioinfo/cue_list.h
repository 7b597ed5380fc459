// The ordered list of cue points with its 1-based cursor, the current cue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audioinfo/export.h"
#include "audioinfo/types.h"

namespace audioinfo {

struct CuePoint {
  std::uint32_t position = 0;  // in sample frames
  std::int32_t length = 0;     // in sample frames
  std::int16_t language = 0;
  std::int16_t country = 0;
  std::int16_t dialect = 0;
  std::int16_t codePage = 0;
  AutomationString note;
  AutomationString label;
  AutomationString text;
};

class AUDIOINFO_API CueList {
 public:
  // Links a new cue after the current one (or as the only cue of an empty
  // list); it becomes current.
  void InsertCueAfterCurrent(CuePoint cue);

  // Inserts after the last cue of smaller position, before cues of equal
  // position, but never before a first cue of equal position.
  void InsertCueSorted(CuePoint cue);

  // Makes the n-th cue current; n is clamped to 1..count. Nothing on an empty list.
  void SelectCue(std::int32_t n);

  // Orders by position, ascending and stable. The current place stays, so the
  // current cue may now show another cue's contents.
  void SortCues();

  // Removes the current cue; the next one (or the previous, for the last) becomes current.
  void DeleteCurrentCue();

  void ClearCues();

  std::int32_t cueCount() const { return static_cast<std::int32_t>(cues_.size()); }
  // 1-based place of the current cue, 0 when there is none.
  std::int32_t cueNum() const { return current_ < 0 ? 0 : current_ + 1; }

  // The current cue, or null when the list is empty.
  CuePoint* current() { return current_ < 0 ? nullptr : &cues_[static_cast<std::size_t>(current_)]; }
  const CuePoint* current() const {
    return current_ < 0 ? nullptr : &cues_[static_cast<std::size_t>(current_)];
  }

  const std::vector<CuePoint>& cues() const { return cues_; }

 private:
  std::vector<CuePoint> cues_;
  std::int32_t current_ = -1;  // index into cues_, -1 when empty
};

}  // namespace audioinfo
