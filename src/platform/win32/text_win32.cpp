// The 8-bit text rule on Windows, by the system's conversions: text is read
// and written in the code page that SetThreadAnsiCodePage chose for the
// thread, and until then written in the system's ANSI code page and read in
// the thread's. The rest of the text functions are shared with the other
// platforms.
#include <windows.h>

#include <string>

#include "platform/text.h"

namespace audioinfo {
namespace {

// 0: none chosen, the system's and the thread's own ANSI code pages.
thread_local std::uint32_t threadCodePage = 0;

// Code pages that are no 8-bit code pages: UTF-16, UTF-32, UTF-7 and UTF-8.
bool IsUnicodeCodePage(std::uint32_t codePage) {
  return codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001 || codePage == 65000 ||
         codePage == CP_UTF8;
}

}  // namespace

bool IsCodePageSupported(std::uint32_t codePage) {
  return !IsUnicodeCodePage(codePage) && IsValidCodePage(codePage);
}

bool SetThreadAnsiCodePage(std::uint32_t codePage) {
  if (!IsCodePageSupported(codePage)) return false;
  threadCodePage = codePage;
  return true;
}

std::uint32_t ThreadAnsiCodePage() { return threadCodePage != 0 ? threadCodePage : GetACP(); }

std::string ToAnsi(std::u16string_view text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  text = UpToFirstZero(text);
  if (text.empty()) return {};
  UINT codePage = threadCodePage != 0 ? threadCodePage : CP_ACP;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  int length = static_cast<int>(text.size());
  // No best-fit look-alikes: a character the code page lacks becomes its
  // default character, as the text rule says.
  int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string FromAnsi(std::string_view bytes) {
  bytes = UpToFirstZero(bytes);
  if (bytes.empty()) return {};
  UINT codePage = threadCodePage != 0 ? threadCodePage : CP_THREAD_ACP;
  int length = static_cast<int>(bytes.size());
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

}  // namespace audioinfo
