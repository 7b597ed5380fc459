// An error's description for people: the component's text and, for an error
// the operating system reported, the system's reason.
#pragma once

#include <string>

#include "audioinfo/error_info.h"

namespace audioinfo {

// "File Access error: No such file or directory" for the File Access error
// with ENOENT; a description that already ends with the reason ("writing the
// new file: No space left on device") and one without a system error stay as
// they are.
std::u16string DescriptionWithReason(const ErrorInfo& info);

}  // namespace audioinfo
