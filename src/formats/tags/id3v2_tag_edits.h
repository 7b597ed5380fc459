// The tag model's edits in an ID3v2 tag: after the object's fields are
// written, the frames of every changed native key are replaced by the
// key's new entries (where the first of them stood, else at the end of the
// tag), and the picture frames by the new pictures; every other frame
// keeps its bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/diagnostics.h"
#include "audioinfo/tags.h"
#include "formats/tags/id3v2_writer.h"
#include "platform/bytes.h"

namespace audioinfo {

struct Id3v2TagEdits {
  bool allKeys = false;            // every key is written (a save to another file)
  std::vector<std::string> keys;   // else the keys whose entries changed
  TagList entries;                 // the state's entries
  bool pictures = false;           // the picture frames are rewritten
  PictureList pictureList;         // ... as these: a read's without data keeps its frame
  bool Any() const { return allKeys || !keys.empty() || pictures; }
};

// The edits of the running save of the state; none when the state's tag is
// not an ID3v2 tag. For a save to another file than the one read, every
// picture carries its image (those that can't be loaded are left out, noted).
std::optional<Id3v2TagEdits> Id3v2TagEditsOf(const AudioState& state, Diagnostics& diagnostics);

// The frames of a key's values in a tag of the version (3 or 4), as the
// version writes several values; none for a key no frame can hold.
std::vector<std::vector<std::uint8_t>> Id3v2FramesOfKey(std::string_view key, const std::vector<std::string>& values,
                                                        int version, Diagnostics& diagnostics);

// The frames (of a tag of the version, as BuildId3v2FrameList gives them)
// with the edits made; the frames kept are moved, not copied.
Id3v2OutFrames ApplyId3v2TagEdits(Id3v2OutFrames frames, int version, const Id3v2TagEdits& edits,
                                  Diagnostics& diagnostics);

}  // namespace audioinfo
