// ID3v1 blocks and ID3v2 tags for fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/tags/id3v2_reader.h"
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
Bytes Id3v23Frame(std::string_view id, const Bytes& body);
// A text frame: encoding byte 0 and the text.
Bytes Id3v2TextFrame(std::string_view id, std::string_view text);
// A comment frame: encoding 0, "eng", the description and its zero, the text.
Bytes Id3v2CommentFrame(std::string_view text, std::string_view description = "");

// An ID3v2.4 frame: its size in 7-bit digits (or as a plain number, as some
// writers put it), the flags given.
Bytes Id3v24Frame(std::string_view id, const Bytes& body, std::uint16_t flags = 0, bool plainSize = false);
// An ID3v2.2 frame: a three-letter identifier and a 24-bit size.
Bytes Id3v22Frame(std::string_view id, const Bytes& body);

// A text body in an encoding: 0 ISO-8859-1 (the text's UTF-8 as code-page
// bytes is not made here: pass 8-bit bytes), 1 UTF-16LE with a byte order
// mark, 2 UTF-16BE, 3 UTF-8; the values separated by the encoding's zero.
Bytes EncodedText(int encoding, const std::vector<std::u16string>& values);
// A comment body: encoding, language, description, text.
Bytes EncodedComment(int encoding, std::string_view language, std::u16string_view description,
                     std::u16string_view text);
// A WXXX body: encoding, description, its terminator, the link (8-bit text).
Bytes EncodedUserLink(int encoding, std::u16string_view description, std::string_view link);

// A zlib stream of stored (not compressed) deflate blocks holding the data.
Bytes ZlibStored(const Bytes& data);
// An APIC body: encoding 0, the MIME type, the type, the description, the image.
Bytes ApicBody(std::string_view mime, int type, std::string_view description, const Bytes& image);

// Every 0xFF followed by a byte of 0xE0 or more, or by 0x00, gets a 0x00 after it.
Bytes Unsynchronise(const Bytes& bytes);

// A tag header of the given major version with the size bytes as 7-bit
// digits of frames.size() + padding, then the frames and zero padding.
Bytes Id3v2TagBytes(const Bytes& frames, int padding = 0, int majorVersion = 3, std::uint8_t flags = 0);
// A tag header with raw size bytes, then the body as given.
Bytes Id3v2TagBytesRawSize(std::array<std::uint8_t, 4> sizeBytes, const Bytes& body, int majorVersion = 3);

Bytes TextBytes(std::string_view text);

// The ID3v2 tags at the start of the bytes, as the reader reads them.
std::vector<Id3v2Tag> ReadId3v2TagsOf(const Bytes& bytes, Id3v2Bodies bodies);

}  // namespace audioinfo::test
