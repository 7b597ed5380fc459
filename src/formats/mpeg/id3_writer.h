// Writing the ID3 tag of the selected kind: ID3v1 in place at the end of the
// file, or a whole new file that begins with a fresh ID3v2.3 tag.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "formats/mpeg/id3v2_reader.h"

namespace audioinfo {

struct TagWriteRequest {
  Path fileName;
  std::int16_t tagVersion = 1;
  AutomationString title, artist, album;
  std::int32_t year = 0;
  AutomationString comments;
  std::int32_t track = 0;
  std::int16_t genre = 12;
  AutomationString genreText, composer, url, encodedBy, copyright, originalArtist;
};

void WriteMpegFile(AudioState& state, const Path& path);
void WriteMpegTags(const TagWriteRequest& request);

// The bytes of an ID3v2.3 tag holding the twelve texts in table order and
// 966 bytes of padding; empty when the tag would exceed the 28 bits its size
// field holds.
std::vector<unsigned char> BuildId3v2Tag(const std::array<std::u16string, kId3FrameCount>& frameTexts);

// Replaces the file by one that begins with a new tag built from the texts,
// followed by the old content after any old ID3v2.3 tag. The original is
// replaced in one step only once the new file is wholly written; false and
// the original untouched on any failure.
bool WriteId3v2Tag(const Path& path, const std::array<std::u16string, kId3FrameCount>& frameTexts);

}  // namespace audioinfo
