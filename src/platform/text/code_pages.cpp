#include "platform/text/code_pages.h"

#include <memory>

#include "platform/text/iconv_code_page.h"
#include "platform/text/utf.h"
#include "platform/text/windows_1252.h"

namespace audioinfo {

std::string ToAnsi(const AutomationString& text) {
  return text ? ToAnsi(std::u16string_view(*text)) : std::string();
}

bool CodePageHolds(std::u16string_view text) {
  text = UpToFirstZero(text);
  return FromAnsi(ToAnsi(text)) == text;
}

// On Windows the code page functions are the system's, in
// platform/win32/text_win32.cpp.
#ifndef _WIN32
namespace {

constexpr char kDefaultChar = '?';

// The thread's code page, and for any but Windows-1252 its converter. Kept
// apart so that the default path reads one plain thread-local value.
thread_local std::uint32_t threadCodePage = kCodePageWindows1252;
thread_local std::unique_ptr<IconvCodePage> threadConverter;

std::string ToWindows1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is one character the code page lacks.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    int byte = Windows1252Byte(text[i]);
    out += byte < 0 ? kDefaultChar : static_cast<char>(byte);
  }
  return out;
}

std::u16string FromWindows1252(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char b : bytes) out += Windows1252Char(static_cast<unsigned char>(b));
  return out;
}

}  // namespace

bool IsCodePageSupported(std::uint32_t codePage) {
  if (codePage == kCodePageWindows1252) return true;
  if (threadConverter && threadConverter->codePage() == codePage) return true;
  return IconvCodePage::Open(codePage) != nullptr;
}

bool SetThreadAnsiCodePage(std::uint32_t codePage) {
  if (codePage != kCodePageWindows1252 && !(threadConverter && threadConverter->codePage() == codePage)) {
    auto converter = IconvCodePage::Open(codePage);
    if (!converter) return false;
    threadConverter = std::move(converter);
  }
  threadCodePage = codePage;
  return true;
}

std::uint32_t ThreadAnsiCodePage() { return threadCodePage; }

std::string ToAnsi(std::u16string_view text) {
  text = UpToFirstZero(text);
  if (threadCodePage == kCodePageWindows1252) return ToWindows1252(text);
  return threadConverter->Encode(text, kDefaultChar);
}

std::u16string FromAnsi(std::string_view bytes) {
  bytes = UpToFirstZero(bytes);
  if (threadCodePage == kCodePageWindows1252) return FromWindows1252(bytes);
  return threadConverter->Decode(bytes);
}
#endif

}  // namespace audioinfo
