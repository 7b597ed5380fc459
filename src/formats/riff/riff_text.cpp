#include "formats/riff/riff_text.h"

#include <string_view>

#include "platform/text.h"

namespace audioinfo {

std::u16string DecodeRiffText(std::span<const std::uint8_t> bytes) {
  std::string_view raw = UpToFirstZero(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return IsMultiByteUtf8(raw) ? Utf8ToUtf16(raw) : FromAnsi(raw);
}

std::string EncodeRiffText(const AutomationString& text) {
  if (!text) return {};
  const std::u16string_view value = UpToFirstZero(std::u16string_view(*text));
  if (CodePageHolds(value)) {
    std::string ansi = ToAnsi(value);
    // 8-bit bytes that happen to be UTF-8 would read back as other text.
    if (!IsMultiByteUtf8(ansi)) return ansi;
  }
  return Utf16ToUtf8(value);
}

}  // namespace audioinfo
