/*
 * Decodes and encodes the strings inside ID3v2 frames. Id3StringReader::Next hands out one string
 * per call and steps past its terminator; DecodeId3Strings drains a reader into a list, which
 * JoinId3Values can fold into one text. For writing, ChooseId3Encoding picks an encoding that
 * AppendId3String can then apply without losing characters.
 */
#include "formats/tags/id3v2_text.h"

#include <cstring>

#include "platform/text.h"

namespace audioinfo {

std::u16string Id3StringReader::Next() {
  if (AtEnd()) return {};
  ByteSpan rest = bytes_.subspan(at_);
  if (encoding_ == kId3Utf16 || encoding_ == kId3Utf16Be) {
    // Stepping by whole pairs matters: in 41 00 00 01 the two zeros belong to different characters
    // and end nothing. Without a terminator, an odd last byte is left out of the text but still
    // consumed.
    std::size_t end = 0;
    while (end + 1 < rest.size() && (rest[end] != 0 || rest[end + 1] != 0)) end += 2;
    ByteSpan text = rest.first(std::min(end, rest.size()));
    at_ += std::min(end + 2, rest.size());
    if (text.size() >= 2 && ((text[0] == 0xFE && text[1] == 0xFF) || (text[0] == 0xFF && text[1] == 0xFE))) {
      // The order outlasts this call, so in kId3Utf16 a later string without a mark uses the last
      // one seen.
      bigEndian_ = text[0] == 0xFE;
    } else if (encoding_ == kId3Utf16Be) {
      bigEndian_ = true;
    }
    return DecodeUtf16(text, bigEndian_ ? ByteOrder::Big : ByteOrder::Little);
  }
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
  const std::size_t end = zero ? static_cast<std::size_t>(zero - rest.data()) : rest.size();
  at_ += std::min(end + 1, rest.size());
  std::string_view text(reinterpret_cast<const char*>(rest.data()), end);
  if (encoding_ == kId3Utf8) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return Utf8ToUtf16(text);
  }
  // ISO-8859-1, and encodings no version defines, by the code-page rule.
  return FromAnsi(text);
}

// Empty strings at the end are dropped, so zero padding adds no values; those before a filled one
// stay.
std::vector<std::u16string> DecodeId3Strings(std::uint8_t encoding, ByteSpan bytes) {
  std::vector<std::u16string> strings;
  Id3StringReader reader(encoding, bytes);
  while (!reader.AtEnd()) strings.push_back(reader.Next());
  while (!strings.empty() && strings.back().empty()) strings.pop_back();
  return strings;
}

std::u16string JoinId3Values(const std::vector<std::u16string>& values, std::size_t from) {
  std::u16string joined;
  for (std::size_t i = from; i < values.size(); ++i) {
    // Skipped so that no doubled slash appears: "Rock", "", "Pop" gives "Rock/Pop".
    if (values[i].empty()) continue;
    if (!joined.empty()) joined += u'/';
    joined += values[i];
  }
  return joined;
}

std::uint8_t ChooseId3Encoding(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  std::string latin1;
  latin1.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0xFF) return kId3Utf16;
    latin1.push_back(static_cast<char>(c));
  }
  // Characters up to 0xFF are not enough: AppendId3String writes through ToAnsi, which must yield
  // these same bytes.
  return ToAnsi(text) == latin1 ? kId3Latin1 : kId3Utf16;
}

void AppendId3String(std::vector<std::uint8_t>& out, std::uint8_t encoding, std::u16string_view text,
                     bool terminated) {
  // A zero inside the text would read back as its terminator.
  text = text.substr(0, text.find(u'\0'));
  if (encoding == kId3Latin1) {
    const std::string bytes = ToAnsi(text);
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (terminated) out.push_back(0);
    return;
  }
  // Every encoding but kId3Latin1 is written as little-endian UTF-16, hence the two-byte
  // terminator.
  AppendUtf16(out, text, ByteOrder::Little, true);
  if (terminated) out.insert(out.end(), {0, 0});
}

}  // namespace audioinfo
