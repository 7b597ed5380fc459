// The descriptive fields that ID3 tags carry, as the object holds them.
#pragma once

#include <cstdint>
#include <string>

namespace audioinfo {

struct Id3Values {
  std::u16string title, artist, album, comments, composer, url, encodedBy, copyright, genreText, originalArtist;
  std::int32_t year = 0;
  std::int32_t track = 0;
  std::int32_t genre = 0;  // ID3v1's byte, or what the ID3v2 genre text stands for

  bool operator==(const Id3Values&) const = default;
};

}  // namespace audioinfo
