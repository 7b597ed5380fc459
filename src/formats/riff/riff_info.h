// The items of a RIFF LIST "INFO" as the tag model's entries: each item
// under its id ("INAM"), its text as the file holds it (code page or
// UTF-8), a repeated id adding a value.
#pragma once

#include <string>

#include "audioinfo/diagnostics.h"
#include "audioinfo/tags.h"
#include "audioinfo/types.h"
#include "formats/riff/riff_io.h"

namespace audioinfo {

// Most items taken from the INFO lists of one file, and most bytes of the
// text of one item: INFO texts are titles and names.
inline constexpr std::size_t kMaxInfoItems = 4096;
inline constexpr std::size_t kMaxInfoItemText = std::size_t{1} << 20;

// The tag model's key of an INFO id: its four characters, a trailing space
// kept ("IAS "), a byte that is not printable ASCII as '?'.
std::string RiffInfoKeyOf(FourCC id);

// Adds a text under the key: a value of the key's entry, or a new entry at
// the end. An absent or empty text adds nothing.
void AddRiffInfoEntry(TagList& entries, const std::string& key, const AutomationString& text);

// Adds the items of the list (a LIST "INFO" the reader stands in) to the
// entries. The walk ends at an item that runs past the list (noted); an
// item the file cuts short is not read.
void ReadRiffInfoEntries(RiffReader& riff, const RiffChunk& list, TagList& entries, Diagnostics& diagnostics);

}  // namespace audioinfo
