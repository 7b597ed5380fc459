// Tag texts as Cyrillic, Greek and Japanese libraries store them: bytes in
// the library's 8-bit code page and the characters they stand for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/code_pages.h"

namespace audioinfo::test {

// Chooses the thread's code page for a scope, then goes back to the default.
class ThreadCodePageScope {
 public:
  explicit ThreadCodePageScope(std::uint32_t codePage) : accepted_(SetThreadAnsiCodePage(codePage)) {}
  ~ThreadCodePageScope() { SetThreadAnsiCodePage(kCodePageWindows1252); }
  ThreadCodePageScope(const ThreadCodePageScope&) = delete;
  ThreadCodePageScope& operator=(const ThreadCodePageScope&) = delete;
  bool accepted() const { return accepted_; }

 private:
  bool accepted_;
};

struct CodePageText {
  std::string bytes;
  std::u16string text;
};

struct CodePageSample {
  std::uint32_t codePage;
  const char* family;
  // Title, artist, album, comment: short enough for ID3v1.
  std::vector<CodePageText> texts;
};

inline const std::vector<CodePageSample>& CodePageSamples() {
  static const std::vector<CodePageSample> samples = {
      {1251,
       "Cyrillic",
       {{"\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440"},
        {"\xCA\xE8\xED\xEE", u"\u041A\u0438\u043D\u043E"},
        {"\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8",
         u"\u0413\u0440\u0443\u043F\u043F\u0430 \u043A\u0440\u043E\u0432\u0438"},
        {"\xA8\xE6\xE8\xEA \xE2 \xF2\xF3\xEC\xE0\xED\xE5",
         u"\u0401\u0436\u0438\u043A \u0432 \u0442\u0443\u043C\u0430\u043D\u0435"}}},
      {1253,
       "Greek",
       {{"\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1", u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
        {"\xD3\xF9\xEA\xF1\xDC\xF4\xE7\xF2", u"\u03A3\u03C9\u03BA\u03C1\u03AC\u03C4\u03B7\u03C2"},
        {"\xD9\xE4\xDE \xF3\xF4\xE7 \xF7\xE1\xF1\xDC",
         u"\u03A9\u03B4\u03AE \u03C3\u03C4\u03B7 \u03C7\u03B1\u03C1\u03AC"},
        {"\xC0\xE0 \xF2 \xA2\xB8", u"\u0390\u03B0 \u03C2 \u0386\u0388"}}},
      // Double-byte text mixed with single-byte half-width katakana; the
      // last text has trail bytes 0x5C, the value of a backslash.
      {932,
       "Japanese",
       {{"\x93\xFA\x96{\x8C\xEA\x82\xCC\x83" "e\x83L\x83X\x83g", u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8"},
        {"\xB6\xC0\xB6\xC5 ABC", u"\uFF76\uFF80\uFF76\uFF85 ABC"},
        {"\x93\x8C\x8B\x9E", u"\u6771\u4EAC"},
        {"\x83\\\x83t\x83g\x95\\\x8E\xA6", u"\u30BD\u30D5\u30C8\u8868\u793A"}}},
  };
  return samples;
}

}  // namespace audioinfo::test
