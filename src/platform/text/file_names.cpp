/*
 * Translates file names between UTF-16 automation strings and the byte spelling in Path. Both
 * directions walk the text one character at a time and share one escape range for bytes that
 * aren't valid UTF-8, so a name read with FromPath leads back to the same file through ToPath on
 * POSIX.
 */
#include "platform/text/file_names.h"

#include <string>

#include "platform/text/utf.h"

namespace audioinfo {
namespace {

// Lone surrogates that stand for the bytes 0x80..0xFF. Bytes below 0x80 are
// ASCII and always decode, so their escapes U+DC00..U+DC7F never name a file.
constexpr char16_t kEscapedByteFirst = 0xDC80;
constexpr char16_t kEscapedByteLast = 0xDCFF;

bool IsEscapedByte(char16_t c) { return c >= kEscapedByteFirst && c <= kEscapedByteLast; }

#ifdef _WIN32
constexpr bool kNamesAreBytes = false;
#else
constexpr bool kNamesAreBytes = true;
#endif

}  // namespace

Path ToPath(const AutomationString& fileName) {
  if (!fileName) return Path();
  std::u16string_view name = UpToFirstZero(*fileName);
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = AppendAsciiRun(out, name); i < name.size(); ++i) {
    char16_t c = name[i];
    if (IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                          (static_cast<char32_t>(name[i + 1]) - 0xDC00));
      // Steps over the low half, which could otherwise be taken for an escaped byte when it lies
      // in U+DC80..U+DCFF.
      ++i;
    } else if (kNamesAreBytes && IsEscapedByte(c)) {
      out += static_cast<char>(c - 0xDC00);
    } else if (IsSurrogate(c)) {
      // Gives up the whole name, since a replacement character would name a different file.
      return Path();
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

AutomationString FromPath(std::string_view path) {
  std::u16string out;
  out.reserve(path.size());
  std::size_t i = 0;
  while (i < path.size()) {
    Utf8Sequence sequence = DecodeUtf8Sequence(path.substr(i));
    if (sequence.length == 0) {
      // Only bytes from 0x80 up get here, because ASCII always decodes, so the result stays within
      // the escape range.
      out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(path[i]));
      ++i;
    } else {
      AppendUtf16(out, sequence.codePoint);
      i += sequence.length;
    }
  }
  return out;
}

}  // namespace audioinfo
