// ID3v2 picture frames: APIC (ID3v2.3 and 2.4: a MIME type) and ID3v2.2's
// PIC (a three-letter image format), their fields before the image, and
// the APIC content a writer builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audioinfo/tags.h"
#include "platform/bytes.h"

namespace audioinfo {

struct Id3v2PictureFields {
  Picture picture;           // type, MIME type and description; no size
  std::size_t imageAt = 0;   // where the image begins in the content
};

// The fields of a picture frame's content (after the format flags' extra
// fields): none when they do not end inside it. A PIC's format "JPG" or
// "PNG" is given as "image/jpeg" or "image/png".
std::optional<Id3v2PictureFields> ReadId3v2PictureFields(int majorVersion, ByteSpan content);

// The MIME type of a PIC's three-letter image format.
std::string MimeOfPictureFormat(std::string_view format);

// The content of an APIC frame for a tag of the version (3 or 4): the
// description in ISO-8859-1 when it holds it, else UTF-16 (3) or UTF-8 (4).
std::vector<std::uint8_t> BuildApicContent(int version, const Picture& picture, ByteSpan image);

}  // namespace audioinfo
