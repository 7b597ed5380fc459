/*
 * Reads the fields before the image in a picture frame's content, and builds APIC content from a
 * picture. Reading moves one position through encoding, format or MIME type, picture type and
 * description, and gives up when one of them doesn't end inside the content; where it stops is
 * where the image begins. Building writes the same fields in the same order.
 */
#include "formats/tags/id3v2_picture.h"

#include <algorithm>
#include <cctype>

#include "formats/tags/id3v2_text.h"
#include "platform/text.h"

namespace audioinfo {

std::string MimeOfPictureFormat(std::string_view format) {
  std::string lower;
  // The cast matters: std::tolower is undefined for negative char values.
  for (char c : format) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "jpg") return "image/jpeg";
  if (lower == "-->") return lower;  // a link, not a picture
  return "image/" + lower;
}

std::optional<Id3v2PictureFields> ReadId3v2PictureFields(int majorVersion, ByteSpan content) {
  if (content.empty()) return std::nullopt;
  Id3v2PictureFields out;
  const std::uint8_t encoding = content[0];
  std::size_t at = 1;
  if (majorVersion == 2) {
    // Encoding, three format letters and the picture type make five bytes.
    if (content.size() < 5) return std::nullopt;
    out.picture.mime = MimeOfPictureFormat(
        std::string_view(reinterpret_cast<const char*>(content.data() + 1), 3));
    at = 4;
  } else {
    // The search skips the encoding byte, which may itself be zero.
    const auto zero = std::find(content.begin() + 1, content.end(), 0);
    if (zero == content.end()) return std::nullopt;
    // For "image/png" the zero is at 10, so the MIME type has 9 bytes and the picture type is at
    // 11.
    const auto end = static_cast<std::size_t>(zero - content.begin());
    out.picture.mime = Utf16ToUtf8(FromAnsi(std::string_view(reinterpret_cast<const char*>(content.data() + 1), end - 1)));
    at = end + 1;
  }
  if (at >= content.size()) return std::nullopt;
  out.picture.type = content[at++];
  // The description ends at its terminator, which must lie in the content.
  const ByteSpan rest = content.subspan(at);
  const bool wide = encoding == kId3Utf16 || encoding == kId3Utf16Be;
  std::size_t end = 0;
  // UTF-16 is searched in steps of two, so the zero half of a character such as 41 00 doesn't pass
  // for the terminator.
  if (wide) {
    while (end + 1 < rest.size() && (rest[end] != 0 || rest[end + 1] != 0)) end += 2;
    if (end + 1 >= rest.size()) return std::nullopt;
  } else {
    while (end < rest.size() && rest[end] != 0) ++end;
    if (end >= rest.size()) return std::nullopt;
  }
  Id3StringReader reader(encoding, rest.first(end + (wide ? 2 : 1)));
  out.picture.description = Utf16ToUtf8(reader.Next());
  out.imageAt = at + end + (wide ? 2 : 1);
  return out;
}

std::vector<std::uint8_t> BuildApicContent(int version, const Picture& picture, ByteSpan image) {
  const std::u16string description = Utf8ToUtf16(picture.description);
  std::uint8_t encoding = ChooseId3Encoding(description);
  // ID3v2.4 gets UTF-8 wherever UTF-16 would have been chosen.
  if (version >= 4 && encoding != kId3Latin1) encoding = kId3Utf8;
  std::vector<std::uint8_t> out;
  out.reserve(image.size() + picture.mime.size() + description.size() * 2 + 8);
  out.push_back(encoding);
  const std::string mime = picture.mime.empty() ? std::string("image/") : picture.mime;
  for (char c : mime) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(0);
  out.push_back(static_cast<std::uint8_t>(std::clamp<std::int32_t>(picture.type, 0, 255)));
  if (encoding == kId3Utf8) {
    // A zero inside the description would end it early, and a reader would take the rest for image
    // bytes.
    const std::string_view text = UpToFirstZero(std::string_view(picture.description));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  } else {
    AppendId3String(out, encoding, description, true);
  }
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace audioinfo
