// The 8-bit text rule on Windows: automation strings become text in the
// system's ANSI code page, and 8-bit text becomes automation strings in the
// calling thread's ANSI code page (or the one a test set for the thread).
// The rest of the text functions are shared with the other platforms.
#include <windows.h>

#include <string>

#include "platform/text.h"

namespace audioinfo {
namespace {

// 0: the thread's own ANSI code page.
thread_local std::uint32_t threadCodePage = 0;

std::u16string_view UpToZero(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

}  // namespace

bool SetThreadAnsiCodePage(std::uint32_t codePage) {
  if (!IsValidCodePage(codePage)) return false;
  threadCodePage = codePage;
  return true;
}

std::uint32_t ThreadAnsiCodePage() { return threadCodePage != 0 ? threadCodePage : GetACP(); }

std::string ToAnsi(std::u16string_view text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  text = UpToZero(text);
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  int length = static_cast<int>(text.size());
  // No best-fit look-alikes: a character the code page lacks becomes its
  // default character, as the text rule says.
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::string ToAnsi(const AutomationString& text) {
  return text ? ToAnsi(std::u16string_view(*text)) : std::string();
}

std::u16string FromAnsi(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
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
