// File names between automation strings and the file system's spelling.
//
// On POSIX a name is bytes, UTF-8 by custom but not by rule. A name that is
// not valid UTF-8 is carried in an automation string with each byte that does
// not decode as a lone surrogate U+DC80..U+DCFF (byte 0xE9 as U+DCE9, the
// convention Python calls surrogateescape), so every name on disk can be
// named and opened. On Windows names are UTF-16 and Path holds them as UTF-8.
#pragma once

#include <string_view>

#include "audioinfo/types.h"

namespace audioinfo {

// A file name as the file system spells it, up to the first zero character.
// Empty (opens nothing) when the name can't be spelled: an unpaired
// surrogate other than an escaped byte 0x80..0xFF (on Windows: any unpaired
// surrogate). A null string is empty.
Path ToPath(const AutomationString& fileName);

// A name as the file system spells it, as an automation string: valid UTF-8
// decoded, every other byte escaped. ToPath gives back the same bytes.
AutomationString FromPath(std::string_view path);

}  // namespace audioinfo
