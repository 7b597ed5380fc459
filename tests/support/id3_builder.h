// ID3v1 blocks and ID3v2 tags for fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_files.h"

namespace audioinfo::test {

struct Id3v1Fields {
  std::string title{};
  std::string artist{};
  std::string album{};
  std::string year{};
  std::string comment{};
  int track = 0;  // written as ID3v1.1 when not 0
  int genre = 255;
  char pad = 0;  // what fills the text fields after their text
};
// The 128-byte block.
Bytes Id3v1Bytes(const Id3v1Fields& fields);

// One ID3v2.3 frame: identifier, big-endian body size, no flags, body.
Bytes Id3v2Frame(std::string_view id, const Bytes& body);
// A text frame: encoding byte 0 and the text.
Bytes Id3v2TextFrame(std::string_view id, std::string_view text);
// A comment frame: encoding 0, "eng", the description and its zero, the text.
Bytes Id3v2CommentFrame(std::string_view text, std::string_view description = "");

// A tag header of the given major version with the size bytes as 7-bit
// digits of frames.size() + padding, then the frames and zero padding.
Bytes Id3v2TagBytes(const Bytes& frames, int padding = 0, int majorVersion = 3);
// A tag header with raw size bytes, then the body as given.
Bytes Id3v2TagBytesRawSize(std::array<std::uint8_t, 4> sizeBytes, const Bytes& body, int majorVersion = 3);

Bytes TextBytes(std::string_view text);

}  // namespace audioinfo::test
