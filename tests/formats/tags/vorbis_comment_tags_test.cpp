// Vorbis comments in the tag model: entries as stored, picture comments as
// pictures (METADATA_BLOCK_PICTURE, COVERART with COVERARTMIME), the FLAC
// picture structure and base64.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/tags/flac_picture.h"
#include "formats/tags/vorbis_comment_tags.h"
#include "platform/text/base64.h"

namespace audioinfo {
namespace {

// Checks how Vorbis comments are sorted into text entries and pictures, and the two encodings that
// pictures in them rest on. A picture is packed into the FLAC structure, that into base64, and the
// result is a comment; the tests go both ways through each layer and feed in damaged input. Front
// gives the picture fields they share, while the image bytes are passed separately.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The type is the back cover so that it can't be confused with the front cover a COVERART comment
// gets by default. The description holds a three-byte UTF-8 character, so lengths must count
// bytes.
Picture Front() {
  Picture picture;
  picture.type = PictureBackCover;
  picture.mime = "image/png";
  picture.description = "Back \xE6\x97\xA5";
  picture.width = 2;
  picture.height = 3;
  picture.depth = 24;
  return picture;
}

TEST(VorbisCommentTags, EntriesKeepTheirKeysAndJoinRepeatedOnes) {
  const std::vector<std::string_view> comments = {"Artist=A", "TITLE=T", "ARTIST=B", "NOEQUALS", "Caf=Caf\xE9",
                                                  "COVERARTMIME=image/png", "METADATA_BLOCK_PICTURE=AAAA"};
  // Seven comments give three entries. "ARTIST" joins "Artist" because keys ignore case, and the
  // first spelling is kept; a comment without "=" and the picture comments are left out.
  const TagList native = VorbisCommentEntries(comments);
  ASSERT_EQ(native.size(), 3u);
  EXPECT_EQ(native[0], (TagEntry{"Artist", {"A", "B"}}));
  EXPECT_EQ(native[1], (TagEntry{"TITLE", {"T"}}));
  EXPECT_EQ(native[2], (TagEntry{"Caf", {"Caf\xC3\xA9"}}));  // the code page's text, as UTF-8
}

TEST(VorbisCommentTags, PictureCommentsArePictures) {
  const std::vector<std::uint8_t> image = {0x89, 'P', 'N', 'G', 1, 2, 3};
  const std::string block = *PictureComment(Front(), image);
  const std::string cover = "COVERART=" + EncodeBase64(image);
  // The views point into `block` and `cover`, which must outlive them.
  const std::vector<std::string_view> comments = {"TITLE=T", block, "COVERARTMIME=image/jpeg", cover,
                                                  "METADATA_BLOCK_PICTURE=!!", "COVERART=A"};
  const std::vector<CommentPicture> pictures = VorbisCommentPictures(comments);
  ASSERT_EQ(pictures.size(), 2u);  // the two that don't decode are none
  EXPECT_TRUE(SameFlacPictureFields(pictures[0].picture, Front()));
  EXPECT_EQ(pictures[0].picture.data, image);
  // `entry` is the comment's index in the list, not the picture's; the title at 0 counts too.
  EXPECT_EQ(pictures[0].entry, 1u);
  EXPECT_EQ(pictures[1].picture.type, PictureFrontCover);
  EXPECT_EQ(pictures[1].picture.mime, "image/jpeg");
  EXPECT_EQ(pictures[1].picture.data, image);
  // The MIME type comes from a comment of its own, so its index is kept beside the picture's.
  EXPECT_EQ(pictures[1].mimeEntry, std::optional<std::size_t>(2));
}

TEST(VorbisCommentTags, TheFlacPictureStructureRoundTripsAndItsLengthsAreChecked) {
  const std::vector<std::uint8_t> image(100, 7);
  const std::vector<std::uint8_t> bytes = *BuildFlacPicture(Front(), image);
  std::optional<FlacPictureFields> fields = ParseFlacPictureFields(bytes, bytes.size());
  ASSERT_TRUE(fields);
  EXPECT_TRUE(SameFlacPictureFields(fields->picture, Front()));
  EXPECT_EQ(fields->picture.size, 100u);
  EXPECT_EQ(fields->imageOffset, bytes.size() - 100);
  // A head that stops inside the fields says how much they take.
  std::size_t needed = 0;
  EXPECT_FALSE(ParseFlacPictureFields(std::span(bytes).first(12), bytes.size(), &needed));
  // Twelve bytes end inside the MIME type. Known so far are 8 + 9 bytes, plus 4 for the
  // description's length: 21.
  EXPECT_EQ(needed, 8 + Front().mime.size() + 4);
  EXPECT_FALSE(ParseFlacPictureFields(std::span(bytes).first(needed), bytes.size(), &needed));
  // With 21 bytes the description's length, 8, is known: 21 + 8 + 20 bytes of numbers makes 49,
  // where the image starts.
  EXPECT_EQ(needed, bytes.size() - 100);
  // An image that runs past the structure: no picture.
  EXPECT_FALSE(ParseFlacPictureFields(bytes, bytes.size() - 1));
}

TEST(VorbisCommentTags, Base64BothWays) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {{"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"Zm9vYg==", "foob"}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64(Bytes(c.bytes)), c.text);
    EXPECT_EQ(DecodeBase64(c.text), Bytes(c.bytes));
  }
  EXPECT_EQ(DecodeBase64("Zm9v\r\nYg"), Bytes("foob"));  // wrapped, padding left out
  EXPECT_FALSE(DecodeBase64("Zm9v!"));
  // One digit carries 6 bits, too few for a byte.
  EXPECT_FALSE(DecodeBase64("Z"));
  // Nothing may follow the padding, even if it would decode by itself.
  EXPECT_FALSE(DecodeBase64("Zg==Zg=="));
}

}  // namespace
}  // namespace audioinfo
