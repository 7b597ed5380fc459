// Text in RIFF chunks (INFO items, "DISP", cue labels, notes and texts):
// 8-bit text in the thread's code page, or UTF-8 as ffmpeg and sox write it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audioinfo/types.h"

namespace audioinfo {

// The bytes up to the first zero byte (or all of them): UTF-8 when they are
// valid UTF-8 beyond ASCII, otherwise 8-bit text in the code page.
std::u16string DecodeRiffText(std::span<const std::uint8_t> bytes);

// The bytes of a text (up to its first zero character), without terminator:
// in the code page when it holds the text and the bytes can't be mistaken
// for UTF-8 on reading, otherwise UTF-8.
std::string EncodeRiffText(const AutomationString& text);

}  // namespace audioinfo
