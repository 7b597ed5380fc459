/*
 * Converts between the byte form of a FLAC picture and the Picture fields, without touching image
 * bytes when parsing. Parsing works on a prefix of the structure and checks each length against
 * the whole before using it, so a caller can start small and call again with a longer head.
 */
#include "formats/tags/flac_picture.h"

#include <limits>

namespace audioinfo {

std::optional<FlacPictureFields> ParseFlacPictureFields(ByteSpan head, std::uint64_t length, std::size_t* needed) {
  if (needed) *needed = 0;
  // A nonzero *needed means a longer head may succeed; zero with no result means the structure is
  // malformed. Several rounds can be needed, because the description's length is known only once
  // the MIME type is in the head.
  auto shortHead = [&](std::uint64_t through) -> std::optional<FlacPictureFields> {
    if (needed) *needed = static_cast<std::size_t>(through);
    return std::nullopt;
  };
  if (length < 32) return std::nullopt;
  if (head.size() < 8) return shortHead(8);
  ByteCursor c(head);
  FlacPictureFields fields;
  Picture& picture = fields.picture;
  picture.type = static_cast<std::int32_t>(c.Be32());
  const std::uint32_t mimeLength = c.Be32();
  // The fields after the MIME type take 24 bytes at least.
  std::uint64_t through = 8 + std::uint64_t{mimeLength} + 4;
  if (through + 20 > length) return std::nullopt;
  // With a 9-byte MIME type, through is 8 + 9 + 4 = 21, just past the description's length; an
  // empty description then makes it 41, where the image begins.
  if (head.size() < through) return shortHead(through);
  picture.mime = std::string(c.Chars(mimeLength));
  const std::uint32_t descriptionLength = c.Be32();
  through += std::uint64_t{descriptionLength} + 20;
  if (through > length) return std::nullopt;
  if (head.size() < through) return shortHead(through);
  picture.description = std::string(c.Chars(descriptionLength));
  picture.width = c.Be32();
  picture.height = c.Be32();
  picture.depth = c.Be32();
  picture.colors = c.Be32();
  const std::uint32_t imageLength = c.Be32();
  if (c.failed() || through + imageLength > length) return std::nullopt;
  picture.size = imageLength;
  fields.imageOffset = static_cast<std::size_t>(through);
  return fields;
}

std::optional<std::vector<std::uint8_t>> BuildFlacPicture(const Picture& picture, ByteSpan image) {
  // Each length is stored in 32 bits, so a larger size would be cut by the casts below.
  constexpr std::size_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  if (picture.mime.size() > kMax32 || picture.description.size() > kMax32 || image.size() > kMax32) {
    return std::nullopt;
  }
  ByteWriter w;
  w.bytes().reserve(32 + picture.mime.size() + picture.description.size() + image.size());
  w.Be32(static_cast<std::uint32_t>(picture.type));
  w.Be32(static_cast<std::uint32_t>(picture.mime.size())).Chars(picture.mime);
  w.Be32(static_cast<std::uint32_t>(picture.description.size())).Chars(picture.description);
  w.Be32(picture.width).Be32(picture.height).Be32(picture.depth).Be32(picture.colors);
  w.Be32(static_cast<std::uint32_t>(image.size())).Raw(image);
  return w.Take();
}

bool SameFlacPictureFields(const Picture& a, const Picture& b) {
  return a.type == b.type && a.mime == b.mime && a.description == b.description && a.width == b.width &&
         a.height == b.height && a.depth == b.depth && a.colors == b.colors;
}

}  // namespace audioinfo
