// The 128-byte ID3v1 tag at the end of a file, with the ID3v1.1 track byte.
// MPEG audio and Musepack files carry it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audioinfo/diagnostics.h"
#include "formats/tags/id3_values.h"

namespace audioinfo {

inline constexpr std::size_t kId3v1Size = 128;
using Id3v1Block = std::array<unsigned char, kId3v1Size>;

struct Id3v1Tag {
  // 8-bit text of at most 30 bytes, zero-terminated.
  std::array<char, 31> title{};
  std::array<char, 31> artist{};
  std::array<char, 31> album{};
  std::array<char, 31> comment{};
  std::int32_t year = 0;
  std::int32_t track = 0;
  std::uint8_t genre = 0;
};

// Copies a fixed-width field without its trailing blanks and zero bytes; the
// destination holds width + 1 bytes and is zero-filled after the text.
void CopyTagField(char* destination, const char* source, std::size_t width);

// True and the tag filled when the block begins with "TAG"; otherwise the
// tag is left as it was.
bool ParseId3v1(const Id3v1Block& block, Id3v1Tag& tag);

// The block of a tag, always ID3v1.1 in shape.
Id3v1Block BuildId3v1(const Id3v1Tag& tag);

// The field's text up to its first zero byte.
std::string_view TagFieldText(const std::array<char, 31>& field);

// What the block holds, as the object reads it: the texts in the thread's
// code page, the track when it is above 0, the genre byte.
Id3Values Id3v1Values(const Id3v1Block& block);

// The genre number the object shows for a genre value: 12 for any value
// outside the table.
std::int16_t SelectedGenre(std::int32_t genre);

// No text, year, track or genre to write: the tag is removed instead.
bool IsEmptyForId3v1(const Id3Values& values);

// The block that holds the values. From an old block every field whose value
// equals what its bytes read as keeps those bytes (blank padding, a 30-byte
// comment, a genre byte of 255); the others are written as BuildId3v1 does.
// What the block can't hold (more than 30 bytes, characters beyond the code
// page, a year past 9999) is lost, and each field that lost something is
// noted with the code "id3v1-field-lost".
Id3v1Block UpdateId3v1(const Id3v1Block* old, const Id3Values& values, Diagnostics& diagnostics);

}  // namespace audioinfo
