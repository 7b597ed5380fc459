// Whether a save writes the tag model's entries and pictures into a file's
// tag of the family: the state's tag is of that family and the save is one
// the object runs (its edits are the save's). A writer called on a bare
// state (tests, fuzzing) writes the info fields only.
#pragma once

#include "audioinfo/audio_state.h"
#include "model/read_snapshot.h"
#include "model/tag_family.h"
#include "model/tag_state.h"

namespace audioinfo {

inline bool SaveWritesTagModel(const AudioState& state, TagFamily family) {
  return state.readSnapshot != nullptr && TagsOf(state).family == family;
}

}  // namespace audioinfo
