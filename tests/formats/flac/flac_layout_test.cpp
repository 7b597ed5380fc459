// The FLAC save's block layout: PICTURE blocks replaced where the first
// stood, written in place when a padding block takes up the difference (only
// the blocks from the first that changes), else laid out anew.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/flac/flac_metadata.h"
#include "formats/flac/flac_save_plan.h"
#include "formats/tags/flac_picture.h"
#include "platform/byte_source.h"
#include "support/flac_builder.h"

namespace audioinfo::test {
namespace {

// The fill byte tells images apart: the fixture's own is filled with 1, new ones with 9.
FlacBlockBytes PictureBlock(std::size_t imageBytes, std::uint8_t fill) {
  Picture picture;
  picture.mime = "image/png";
  return {kFlacPicture, *BuildFlacPicture(picture, std::vector<std::uint8_t>(imageBytes, fill))};
}

// Returns the finished block, header included, because a planned block without a source in the
// file carries its complete bytes.
std::vector<std::uint8_t> NewPictureBlock(std::size_t imageBytes) {
  const FlacBlockBytes block = PictureBlock(imageBytes, 9);
  return *BuildFlacBlock(block.type, block.body);
}

// Overwrites and never grows the copy, so a patch must end within the file, as an in-place save
// requires.
Bytes Patched(const Bytes& file, const FilePatch& patch) {
  Bytes out = file;
  std::copy(patch.bytes.begin(), patch.bytes.end(), out.begin() + patch.offset);
  return out;
}

// The tests rely on the block order set up here: 0 STREAMINFO, 1 comments, 2 the picture, 3 the
// padding.
class FlacLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    file = FlacFile({StreamInfoBlock(), FlacCommentBlock("v", {"TITLE=t"}), PictureBlock(40, 1), FlacPaddingBlock(200)});
    Diagnostics quiet;
    // An empty result means the metadata was read without an error.
    ASSERT_TRUE(ReadFlacMetadata(MemoryByteSource(file), metadata, quiet).empty());
    ASSERT_EQ(metadata.pictures.size(), 1u);
  }
  // Plans the layout, then tries to fit it into the present file; no value means it does not fit.
  // The nullopt leaves the comments as they are.
  std::optional<FilePatch> InPlace(std::vector<PlannedFlacBlock> pictures) {
    layout = PlanFlacLayout(metadata, {std::nullopt, std::move(pictures)});
    return PlanFlacLayoutInPlace(metadata, layout, MemoryByteSource(file));
  }
  Bytes file;
  FlacMetadata metadata;
  // Kept from the last InPlace call for BuildFlacMetadata. Its entries may point into
  // metadata.blocks, so that vector must not change meanwhile.
  std::vector<PlannedFlacBlock> layout;
};

TEST_F(FlacLayout, ARemovedPictureGivesItsBytesToThePadding) {
  std::optional<FilePatch> patch = InPlace({});
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->offset, metadata.blocks[2].offset);  // the blocks before stay
  const Bytes after = Patched(file, *patch);
  const std::vector<FlacBlockView> blocks = FlacBlocks(after);
  // Picture and padding merge into one padding block that now ends the metadata, and the frames
  // stay where they were.
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[2].type, kFlacPadding);
  EXPECT_TRUE(blocks[2].last);
  EXPECT_EQ(FlacFramesOf(after), FlacFramesOf(file));
}

TEST_F(FlacLayout, AnAddedPictureAfterAKeptOneWritesFromThePaddingOn) {
  // A block pointer keeps an existing block, while a null pointer with bytes adds a new one. The
  // 50-byte image with its headers fits in the 200 bytes of padding, which shrinks to make room.
  std::optional<FilePatch> patch = InPlace({{&metadata.blocks[2], {}}, {nullptr, NewPictureBlock(50)}});
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->offset, metadata.blocks[3].offset);  // the kept picture is not written
  const std::vector<FlacBlockView> blocks = FlacBlocks(Patched(file, *patch));
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[2].bytes, FlacBlocks(file)[2].bytes);
  EXPECT_EQ(blocks[3].type, kFlacPicture);
  EXPECT_EQ(blocks[4].type, kFlacPadding);
}

TEST_F(FlacLayout, APictureLargerThanThePaddingIsLaidOutAnew) {
  // Must run first, as it fills the layout used below. 400 image bytes exceed the old 40-byte
  // picture and the 200 of padding together.
  EXPECT_FALSE(InPlace({{nullptr, NewPictureBlock(400)}}));
  std::optional<std::vector<std::uint8_t>> anew = BuildFlacMetadata(layout, MemoryByteSource(file));
  ASSERT_TRUE(anew);
  const std::vector<FlacBlockView> blocks = FlacBlocks(*anew);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[2].type, kFlacPicture);
  EXPECT_EQ(blocks[2].bytes.size(), NewPictureBlock(400).size());
  EXPECT_EQ(blocks[3].type, kFlacPadding);
  // The old padding is not carried over; a fresh block is made, 4 bytes of header and the standard
  // amount.
  EXPECT_EQ(blocks[3].bytes.size(), 4u + kFlacFreshPadding);
}

}  // namespace
}  // namespace audioinfo::test
