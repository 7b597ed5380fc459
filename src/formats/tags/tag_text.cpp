#include "formats/tags/tag_text.h"

#include "platform/text.h"

namespace audioinfo {

std::string_view BeforeFirstZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

bool IsUtf8Field(std::string_view bytes) {
  for (unsigned char c : bytes) {
    // Decoding replaces every byte that is not UTF-8, so only valid text comes back unchanged.
    if (c >= 0x80) return Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes;
  }
  return true;
}

std::u16string TextOfUtf8Field(std::string_view bytes) {
  bytes = BeforeFirstZero(bytes);
  return IsUtf8Field(bytes) ? Utf8ToUtf16(bytes) : FromAnsi(bytes);
}

}  // namespace audioinfo
