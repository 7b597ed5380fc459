/*
 * Converts text between UTF-16, UTF-8 and single-byte code pages, and reads a leading number from
 * text. ConvertUtf16 serves both UTF-8 directions out of UTF-16: ToPath turns its false into an
 * empty path, while Utf16ToUtf8 ignores it and keeps the replacement characters. ToAnsi, FromAnsi
 * and ToPath stop at the first zero character; Utf16ToUtf8 and Utf8ToUtf16 convert zeros like
 * other characters.
 */
#include "platform/text.h"

#include <array>
#include <limits>

namespace audioinfo {
namespace {

#ifndef _WIN32
// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined
// map to the control characters of the same value, so every byte round-trips.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char kDefaultChar = '?';

thread_local std::uint32_t threadCodePage = kCodePageWindows1252;

char16_t ByteToChar(unsigned char byte, std::uint32_t codePage) {
  if (codePage == kCodePageWindows1252 && byte >= 0x80 && byte <= 0x9F) {
    return kWindows1252High[byte - 0x80];
  }
  return static_cast<char16_t>(byte);
}

// Values 0x80 to 0x9F are not passed through but looked up: U+0081 is in the table and gives 0x81,
// U+0080 is not and gives '?'. U+20AC, the first entry, gives 0x80.
char CharToByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
    if (kWindows1252High[i] == c) return static_cast<char>(0x80 + i);
  }
  return kDefaultChar;
}
#endif

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Converts UTF-16 to UTF-8; false on an unpaired surrogate (which is then
// written as U+FFFD).
bool ConvertUtf16(std::u16string_view in, std::string& out) {
  bool valid = true;
  for (std::size_t i = 0; i < in.size(); ++i) {
    char16_t c = in[i];
    if (IsHighSurrogate(c) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                    (static_cast<char32_t>(in[i + 1]) - 0xDC00);
      AppendUtf8(out, cp);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, 0xFFFD);
      valid = false;
    } else {
      AppendUtf8(out, c);
    }
  }
  return valid;
}

std::u16string_view UpToZero(std::u16string_view text) {
  // Without a zero, find returns npos and substr keeps the whole text.
  return text.substr(0, text.find(u'\0'));
}

}  // namespace

#ifndef _WIN32
// On Windows the code page functions live in platform/win32/text_win32.cpp.
bool SetThreadAnsiCodePage(std::uint32_t codePage) {
  // A refused code page leaves the thread's setting as it was.
  if (codePage != kCodePageWindows1252 && codePage != kCodePageLatin1) return false;
  threadCodePage = codePage;
  return true;
}

std::uint32_t ThreadAnsiCodePage() { return threadCodePage; }

std::string ToAnsi(std::u16string_view text) {
  text = UpToZero(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is one character the code page lacks.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    // After a pair the index is on the low surrogate, which the table lacks, so the pair yields a
    // single '?'.
    out += CharToByte(text[i]);
  }
  return out;
}

std::string ToAnsi(const AutomationString& text) {
  return text ? ToAnsi(std::u16string_view(*text)) : std::string();
}

std::u16string FromAnsi(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::u16string out;
  out.reserve(bytes.size());
  for (char b : bytes) out += ByteToChar(static_cast<unsigned char>(b), threadCodePage);
  return out;
}
#endif

Path ToPath(const AutomationString& fileName) {
  if (!fileName) return Path();
  std::string out;
  // A path with U+FFFD put in for a broken surrogate would name a different file, so none is
  // returned.
  if (!ConvertUtf16(UpToZero(*fileName), out)) return Path();
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  ConvertUtf16(utf16, out);
  return out;
}

// A malformed sequence yields one U+FFFD and moves on by a single byte, so valid text after it
// survives: C3 41 gives U+FFFD and then 'A'.
std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  std::size_t i = 0;
  while (i < in.size()) {
    auto b = static_cast<unsigned char>(in[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
    }
    if (len > 1) {
      bool ok = i + len <= in.size();
      // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
      // for four.
      char32_t value = b & (0x7F >> len);
      for (std::size_t k = 1; ok && k < len; ++k) {
        auto cb = static_cast<unsigned char>(in[i + k]);
        if ((cb & 0xC0) != 0x80) ok = false;
        value = (value << 6) | (cb & 0x3F);
      }
      // Smallest value for each length, indexed by it. Overlong forms fall below it: C0 80 decodes
      // to 0, under 0x80, and is refused.
      constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
      if (ok && value >= kMinimum[len] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
        cp = value;
      } else {
        len = 1;
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // The reverse of the pairing in ConvertUtf16: 0x1F600 leaves 0xF600, which splits into D83D
      // and DE00.
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

// Reading stops at the first character that is no digit, so " -12x" gives -12; text without
// leading digits gives 0.
std::int32_t ParseLeadingInteger(std::string_view text) {
  std::size_t i = 0;
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  // One above the largest int32, so that -2147483648 is still reached exactly. Clamping at each
  // digit keeps the 64-bit value from overflowing however long the number is; a positive value at
  // the limit is lowered by one at the end.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

}  // namespace audioinfo
