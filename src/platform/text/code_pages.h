// The 8-bit text rule: automation strings become 8-bit text, and 8-bit text
// becomes automation strings, in the calling thread's ANSI code page
// (Windows-1252 unless the thread chose another).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "audioinfo/code_page.h"
#include "audioinfo/types.h"

namespace audioinfo {

inline constexpr std::uint32_t kCodePageWindows1252 = 1252;
inline constexpr std::uint32_t kCodePageLatin1 = 28591;

// Whether SetThreadAnsiCodePage would accept the code page: the Windows ANSI
// code pages (874, 932, 936, 949, 950, 1250 to 1258) and ISO-8859 (28591 to
// 28599, 28603, 28605) where the system can convert them; never UTF-8.
bool IsCodePageSupported(std::uint32_t codePage);

// SetThreadAnsiCodePage and ThreadAnsiCodePage, the code page that 8-bit
// text is read and written in on this thread, are public: audioinfo/code_page.h.

// Characters up to the first zero, in the thread's code page; each character
// the code page lacks becomes '?'. A null string counts as empty.
std::string ToAnsi(const AutomationString& text);
std::string ToAnsi(std::u16string_view text);

// Bytes up to the first zero byte, read in the thread's code page.
std::u16string FromAnsi(std::string_view bytes);

// Whether the thread's code page holds the text (up to its first zero)
// exactly: FromAnsi(ToAnsi(text)) gives it back. Writers that can choose
// between 8-bit text and a Unicode form ask this.
bool CodePageHolds(std::u16string_view text);

}  // namespace audioinfo
