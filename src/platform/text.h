// The 8-bit text rule: automation strings become 8-bit text in the ANSI code
// page (Windows-1252 here), and 8-bit text becomes automation strings in the
// calling thread's code page. File names become the file system's spelling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "audioinfo/code_page.h"  // SetThreadAnsiCodePage, ThreadAnsiCodePage
#include "audioinfo/types.h"

namespace audioinfo {

inline constexpr std::uint32_t kCodePageWindows1252 = 1252;
inline constexpr std::uint32_t kCodePageLatin1 = 28591;

// The code page that 8-bit text is read with on this thread. Returns false
// (and changes nothing) for a code page that is not supported.
bool SetThreadAnsiCodePage(std::uint32_t codePage);
std::uint32_t ThreadAnsiCodePage();

// Characters up to the first zero; those the code page lacks become '?'.
// A null string counts as empty.
std::string ToAnsi(const AutomationString& text);
std::string ToAnsi(std::u16string_view text);

// Bytes up to the first zero byte, read in the thread's code page.
std::u16string FromAnsi(std::string_view bytes);

// A file name as the file system spells it (UTF-8), up to the first zero.
// Empty when the name can't be spelled (an unpaired surrogate).
Path ToPath(const AutomationString& fileName);

// UTF-8 text as UTF-16 (for output and tests); invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The number at the start of a text: optional white space, an optional sign,
// then decimal digits up to the first non-digit; 0 when there are none.
// Saturates at the 32-bit limits.
std::int32_t ParseLeadingInteger(std::string_view text);

}  // namespace audioinfo
