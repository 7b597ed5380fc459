// Text of tag formats that store UTF-8 (Vorbis comments, APEv2 items): read
// as UTF-8 when it is valid, else as the 8-bit text of the code page, which
// is what earlier writers stored.
#pragma once

#include <string>
#include <string_view>

namespace audioinfo {

// The bytes before the first zero byte.
std::string_view BeforeFirstZero(std::string_view bytes);

// Valid UTF-8 (true for ASCII and empty text).
bool IsUtf8Field(std::string_view bytes);

// The field's bytes up to the first zero as text.
std::u16string TextOfUtf8Field(std::string_view bytes);

}  // namespace audioinfo
