// The ID3v2.3 tag at the start of a file: the header, and the texts of the
// twelve frames the component handles.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "audioinfo/types.h"

namespace audioinfo {

class File;

inline constexpr int kId3FrameCount = 12;

struct Id3FrameEntry {
  std::string_view identifier;
  int prefixLength;  // the body's bytes before the text: encoding, language, description
};

// In this order the frames are read into frameTexts and written.
inline constexpr std::array<Id3FrameEntry, kId3FrameCount> Id3FrameTable = {{
    {"TIT2", 1}, {"TPE1", 1}, {"TALB", 1}, {"TRCK", 1}, {"TYER", 1}, {"TCON", 1},
    {"COMM", 5}, {"TCOM", 1}, {"WXXX", 2}, {"TENC", 1}, {"TCOP", 1}, {"TOPE", 1},
}};

enum Id3FrameIndex {
  kFrameTitle, kFrameArtist, kFrameAlbum, kFrameTrack, kFrameYear, kFrameGenre,
  kFrameComments, kFrameComposer, kFrameUrl, kFrameEncodedBy, kFrameCopyright, kFrameOriginalArtist,
};

struct Id3v2Tag {
  std::array<unsigned char, 10> header{};
  std::int32_t tagSize = 0;     // the whole tag, its header included
  std::int32_t fileLength = 0;  // the file's length when the header was read
  std::array<std::u16string, kId3FrameCount> frameTexts{};
};

// Reads the tag header into the record; true when it is an ID3v2.3 header
// whose size lies within the file.
bool ReadId3v2Header(const File& file, Id3v2Tag& tag);

// True when an ID3v2.3 tag was found and its frames read into frameTexts;
// on false the texts keep what they held.
bool ReadId3v2Tag(const File& file, Id3v2Tag& tag);
bool ReadId3v2Tag(const Path& path, Id3v2Tag& tag);

// The genre number that a "TCON" text stands for: "(n)" forms give n (148 at
// most), genre names give their number, anything else 12.
int GenreFromText(std::string_view text);

}  // namespace audioinfo
