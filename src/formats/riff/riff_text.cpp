#include "formats/riff/riff_text.h"

#include <string_view>

#include "platform/text.h"

namespace audioinfo {

std::u16string DecodeRiffText(std::span<const std::uint8_t> bytes) {
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  raw = raw.substr(0, raw.find('\0'));
  return FromAnsi(raw);
}

std::string EncodeRiffText(const AutomationString& text) { return ToAnsi(text); }

}  // namespace audioinfo
