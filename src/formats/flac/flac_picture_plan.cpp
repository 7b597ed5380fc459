/*
 * Decides, picture by picture, whether a save reuses a PICTURE block of the file or builds a new
 * one. PlanPictureBlocks works on parsed fields alone and knows nothing of block positions;
 * PlanFlacPictures hands it those fields and turns its choices into blocks of the metadata. A plan
 * has three outcomes: a list to write, neither list nor refusal (the pictures are left alone), or
 * a refusal with its reason.
 */
#include "formats/flac/flac_picture_plan.h"

#include "formats/tags/tag_model_save.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"

namespace audioinfo {

PictureBlockPlan PlanPictureBlocks(std::span<const FlacPictureFields> filePictures, const AudioState& state) {
  const TagModelState& tags = TagsOf(state);
  const SaveEdits& edits = SaveEditsOf(state);
  if (!SaveWritesTagModel(state, TagFamily::Vorbis) || !edits.pictures) return {};
  std::vector<PictureBlockChoice> blocks;
  for (std::size_t i = 0; i < tags.pictures.size(); ++i) {
    const Picture& picture = tags.pictures[i];
    const auto kept = static_cast<std::size_t>(picture.fileIndex);
    // The file is the read's: its block for the picture is the same bytes,
    // unless the fields changed (checked: a save since may have moved them).
    if (picture.fileIndex >= 0 && picture.data.empty() && edits.sameFile && kept < filePictures.size()) {
      const Picture& old = filePictures[kept].picture;
      if (SameFlacPictureFields(old, picture) && old.size == picture.size) {
        blocks.push_back({kept, {}});
        continue;
      }
    }
    std::optional<std::vector<std::uint8_t>> image =
        picture.data.empty() ? PictureDataOf(state, i) : std::optional<std::vector<std::uint8_t>>(picture.data);
    std::optional<std::vector<std::uint8_t>> body =
        image && !image->empty() ? BuildFlacPicture(picture, *image) : std::nullopt;
    std::optional<std::vector<std::uint8_t>> built = body ? BuildFlacBlock(kFlacPicture, *body) : std::nullopt;
    if (!built) {
      // Another file, or this one changed since the read: the pictures
      // stay as they are. This file: the host's change can't be made.
      if (!edits.sameFile) return {};
      return {std::nullopt, image && !image->empty()
                                ? "picture " + std::to_string(i) + " does not fit a FLAC PICTURE block (16 MiB)"
                                : "the image of picture " + std::to_string(i) +
                                      " can't be read from the file any more: read the file again"};
    }
    blocks.push_back({std::nullopt, std::move(*built)});
  }
  // An empty list is still a list: when the state has no pictures, PlanFlacLayout drops the file's
  // PICTURE blocks that parse, whereas the bare {} returned above leaves them in place.
  return {std::move(blocks), {}};
}

FlacPicturePlan PlanFlacPictures(const FlacMetadata& metadata, const AudioState& state) {
  std::vector<FlacPictureFields> fields;
  fields.reserve(metadata.pictures.size());
  for (const FlacPictureBlock& block : metadata.pictures) fields.push_back(block.fields);
  PictureBlockPlan plan = PlanPictureBlocks(fields, state);
  if (!plan.blocks) return {std::nullopt, std::move(plan.refusal)};
  std::vector<PlannedFlacBlock> blocks;
  for (PictureBlockChoice& choice : *plan.blocks) {
    // kept counts only the PICTURE blocks that parse, so it goes through pictures to reach a place
    // in blocks: with such blocks at 2 and 4, kept 1 is blocks[4]. The pointer leads into
    // metadata, which must outlive the plan unchanged.
    if (choice.kept) blocks.push_back({&metadata.blocks[static_cast<std::size_t>(metadata.pictures[*choice.kept].block)], {}});
    else blocks.push_back({nullptr, std::move(choice.fresh)});
  }
  return {std::move(blocks), {}};
}

}  // namespace audioinfo
