// The PICTURE blocks a FLAC or Ogg FLAC save writes for the tag model's
// pictures: a picture of the read whose fields are unchanged keeps its
// block's bytes; any other is built from its image.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/flac/flac_metadata.h"
#include "formats/flac/flac_save_plan.h"
#include "formats/tags/flac_picture.h"

namespace audioinfo {

// One block of the plan: the read's PICTURE block it keeps as it is (by
// its place among the file's PICTURE blocks that parse), or new bytes.
struct PictureBlockChoice {
  std::optional<std::size_t> kept;
  std::vector<std::uint8_t> fresh;  // header and body, when nothing is kept
};

struct PictureBlockPlan {
  // None: the pictures stay as the file has them.
  std::optional<std::vector<PictureBlockChoice>> blocks;
  // Why the save can't write the pictures the host changed; empty when it can.
  std::string refusal;
};

// The blocks for the state's pictures, given the fields of the file's
// PICTURE blocks that parse (the read's first pictures, in order).
PictureBlockPlan PlanPictureBlocks(std::span<const FlacPictureFields> filePictures, const AudioState& state);

struct FlacPicturePlan {
  std::optional<std::vector<PlannedFlacBlock>> blocks;
  std::string refusal;
};

// The pictures of the read are the file's PICTURE blocks that parse, then
// the picture comments (whose images the read holds).
FlacPicturePlan PlanFlacPictures(const FlacMetadata& metadata, const AudioState& state);

}  // namespace audioinfo
