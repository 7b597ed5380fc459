// Fuzzes the Vorbis comments of the tag model: the input as a comment list
// (vendor, entries) read into a state's fields, entries and pictures
// (METADATA_BLOCK_PICTURE's base64 FLAC picture, COVERART's base64 image),
// the FLAC picture structure on its own, and base64 both ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/tags/flac_picture.h"
#include "formats/tags/vorbis_comment_tags.h"
#include "formats/tags/vorbis_comments.h"
#include "model/tag_state.h"
#include "platform/text/base64.h"

namespace {

using namespace audioinfo;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteSpan bytes(data, size);
  Diagnostics diagnostics;
  ByteCursor cursor(bytes);
  if (std::optional<VorbisComments> comments = ParseVorbisCommentList(cursor, diagnostics, 0)) {
    AudioState state;
    std::vector<std::string_view> entries(comments->entries.begin(), comments->entries.end());
    ReadVorbisCommentFields(entries, state);
    const TagModelState& tags = TagsOf(state);
    Check(tags.family == TagFamily::Vorbis);
    std::size_t values = 0;
    for (const TagEntry& entry : tags.native) {
      Check(!entry.values.empty() && !IsPictureCommentKey(entry.key));
      values += entry.values.size();
    }
    Check(values + tags.pictures.size() <= entries.size());
    for (std::size_t i = 0; i < tags.pictures.size(); ++i) {
      std::optional<std::vector<std::uint8_t>> image = PictureDataOf(state, i);
      Check(image && image->size() == tags.pictures[i].size);
      // A picture comment made from it reads back as the same picture.
      std::optional<std::string> comment = PictureComment(tags.pictures[i], *image);
      Check(comment.has_value());
      const std::string_view view = *comment;
      const std::vector<CommentPicture> again = VorbisCommentPictures(std::span(&view, 1));
      Check(again.size() == 1 && again[0].picture.data == *image &&
            SameFlacPictureFields(again[0].picture, tags.pictures[i]));
    }
  }
  std::size_t needed = 0;
  if (std::optional<FlacPictureFields> fields = ParseFlacPictureFields(bytes, size, &needed)) {
    Check(fields->imageOffset + fields->picture.size <= size);
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::optional<std::vector<std::uint8_t>> decoded = DecodeBase64(text)) {
    Check(decoded->size() <= size);
    Check(DecodeBase64(EncodeBase64(*decoded)) == decoded);
  }
  Check(DecodeBase64(EncodeBase64(bytes)) == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return 0;
}
