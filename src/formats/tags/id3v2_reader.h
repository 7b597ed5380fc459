// Reading an ID3v2.2, 2.3 or 2.4 tag: the whole-tag unsynchronisation of
// 2.2 and 2.3 and the per-frame one of 2.4, the extended header, and 2.4's
// synchsafe frame sizes (or plain ones, for the writers that used them:
// whichever reading makes the frames line up).
#pragma once

#include <optional>

#include "audioinfo/diagnostics.h"
#include "formats/tags/id3v2_frame.h"
#include "platform/byte_source.h"

namespace audioinfo {

// Which frame bodies to load: all of them (a writer carries them over);
// what a read gives (the frames of the object's fields, every text, link
// and identifier frame, and of a picture frame its fields before the image,
// the image itself only when unsynchronisation keeps it from lying in the
// file as it is); or what a save of the file itself needs: every body, but
// of a large frame that is no text and lies in the file as it is only its
// first 4 KiB (headOnly), as the save copies the rest from the file.
enum class Id3v2Bodies { All, Fields, ForSave };

// The tag at the place LocateId3v2Tags found; none when it can't be read
// (a compressed ID3v2.2 tag, a damaged extended header), with a finding
// that says why. Empty frames are skipped; the frame list ends at the
// padding or at the first frame header that makes no sense.
std::optional<Id3v2Tag> ReadId3v2Tag(const ByteSource& source, const Id3v2Place& place, Id3v2Bodies bodies,
                                     Diagnostics& diagnostics);

// Removes the unsynchronisation: every 0xFF 0x00 becomes 0xFF.
std::vector<std::uint8_t> RemoveUnsynchronisation(ByteSpan bytes);

}  // namespace audioinfo
