/*
 * Cuts a tag value at its first zero byte, then decodes what is left as UTF-8 or code page text.
 */
#include "formats/tags/tag_text.h"

#include "platform/text.h"

namespace audioinfo {

std::string_view BeforeFirstZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

bool IsUtf8Field(std::string_view bytes) { return IsValidUtf8(bytes); }

std::u16string TextOfUtf8Field(std::string_view bytes) {
  bytes = BeforeFirstZero(bytes);
  return IsUtf8Field(bytes) ? Utf8ToUtf16(bytes) : FromAnsi(bytes);
}

}  // namespace audioinfo
