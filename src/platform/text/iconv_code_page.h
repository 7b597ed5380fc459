// 8-bit and double-byte code pages through the C library's iconv (POSIX).
#pragma once

#ifndef _WIN32

#include <iconv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace audioinfo {

// The iconv name of a code page that is converted through iconv; null for the
// others (Windows-1252 has its own table; UTF-8 and unknown numbers are no
// 8-bit code pages).
const char* IconvCodePageName(std::uint32_t codePage);

// One code page's converters in both directions. iconv descriptors carry
// state between calls, so an object serves one thread at a time.
class IconvCodePage {
 public:
  // Null when the code page has no iconv name or iconv can't open it.
  static std::unique_ptr<IconvCodePage> Open(std::uint32_t codePage);
  ~IconvCodePage();
  IconvCodePage(const IconvCodePage&) = delete;
  IconvCodePage& operator=(const IconvCodePage&) = delete;

  std::uint32_t codePage() const { return codePage_; }

  // Bytes as text; each byte that does not decode becomes U+FFFD.
  std::u16string Decode(std::string_view bytes);
  // Text as bytes; each character the code page lacks becomes replacement
  // (a surrogate pair is one character, so is an unpaired surrogate), and so
  // does one that iconv would write as a look-alike: no best fit.
  std::string Encode(std::u16string_view text, char replacement);

 private:
  IconvCodePage(std::uint32_t codePage, iconv_t decoder, iconv_t encoder)
      : codePage_(codePage), decoder_(decoder), encoder_(encoder) {}

  // One pass of iconv over the input; lacking is set when a character could
  // not be converted at all.
  std::u16string Convert(std::string_view bytes, bool byteByByte);
  std::string Convert(std::u16string_view text, char replacement, bool& lacking);

  std::uint32_t codePage_;
  iconv_t decoder_;  // code page -> UTF-16 in the machine's byte order
  iconv_t encoder_;  // UTF-16 -> code page
};

}  // namespace audioinfo

#endif  // _WIN32
