// The code page of 8-bit text, chosen per thread.
//
// Formats that store 8-bit text (ID3v1, 8-bit ID3v2 text, RIFF INFO, the
// Ogg comments and Musepack tags as this component writes them) are read and
// written in the calling thread's ANSI code page: Windows-1252 (1252) unless
// the thread chose another. A host that reads files tagged in another code
// page sets it on the thread that makes the calls.
#pragma once

#include <cstdint>

#include "audioinfo/export.h"

namespace audioinfo {

// Makes the code page the calling thread's: the Windows ANSI code pages
// (874, 932, 936, 949, 950, 1250 to 1258) and ISO-8859 (28591 to 28599,
// 28603, 28605) where the system can convert them, never UTF-8 (65001).
// Returns false, and changes nothing, for a code page that is not supported.
AUDIOINFO_API bool SetThreadAnsiCodePage(std::uint32_t codePage);

// The calling thread's code page: 1252 until SetThreadAnsiCodePage changed it.
AUDIOINFO_API std::uint32_t ThreadAnsiCodePage();

}  // namespace audioinfo
