// The PICTURE blocks a FLAC save writes for the tag model's pictures: a
// picture of the read whose fields are unchanged keeps its block's bytes;
// any other is built from its image.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/flac/flac_metadata.h"
#include "formats/flac/flac_save_plan.h"

namespace audioinfo {

struct FlacPicturePlan {
  // None: the pictures stay as the file has them.
  std::optional<std::vector<PlannedFlacBlock>> blocks;
  // Why the save can't write the pictures the host changed; empty when it can.
  std::string refusal;
};

// The pictures of the read are the file's PICTURE blocks that parse, then
// the picture comments (whose images the read holds).
FlacPicturePlan PlanFlacPictures(const FlacMetadata& metadata, const AudioState& state);

}  // namespace audioinfo
