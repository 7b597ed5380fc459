/*
 * Converts between a raw ID3v1 block and a record of zero-terminated fields. Both directions share
 * the offsets below and one copy routine, which trims when parsing and zero-pads when building.
 * Text passes through as raw bytes.
 */
#include "formats/mpeg/id3v1.h"

#include <cstring>
#include <string>

#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::size_t kTitleAt = 3, kArtistAt = 33, kAlbumAt = 63, kYearAt = 93, kCommentAt = 97;
constexpr std::size_t kFieldWidth = 30;

const char* At(const Id3v1Block& block, std::size_t offset) {
  return reinterpret_cast<const char*>(block.data() + offset);
}

}  // namespace

// The destination needs width + 1 bytes. Only trailing spaces and zeros are dropped: with width
// 30, "AB" and 28 spaces become "AB" and 29 zeros.
void CopyTagField(char* destination, const char* source, std::size_t width) {
  std::size_t k = width;
  while (k > 0 && (source[k - 1] == ' ' || source[k - 1] == '\0')) --k;
  std::memcpy(destination, source, k);
  std::memset(destination + k, 0, width + 1 - k);
}

bool ParseId3v1(const Id3v1Block& block, Id3v1Tag& tag) {
  if (std::memcmp(block.data(), "TAG", 3) != 0) return false;
  CopyTagField(tag.title.data(), At(block, kTitleAt), kFieldWidth);
  CopyTagField(tag.artist.data(), At(block, kArtistAt), kFieldWidth);
  CopyTagField(tag.album.data(), At(block, kAlbumAt), kFieldWidth);
  tag.year = ParseLeadingInteger(std::string_view(At(block, kYearAt), 4));
  bool isVersion11 = block[125] == 0 && block[126] != 0;
  if (isVersion11) {
    tag.track = static_cast<std::int8_t>(block[126]);
    CopyTagField(tag.comment.data(), At(block, kCommentAt), 28);
  } else {
    tag.track = 0;
    CopyTagField(tag.comment.data(), At(block, kCommentAt), kFieldWidth);
  }
  tag.genre = block[127];
  return true;
}

Id3v1Block BuildId3v1(const Id3v1Tag& tag) {
  // One spare byte: each field copy writes its terminator one past the field.
  std::array<char, kId3v1Size + 1> out{};
  std::memcpy(out.data(), "TAG", 3);
  // The fields go in ascending order because each terminator lands on the next field's first byte:
  // the title's falls at 33, where the artist is then written.
  CopyTagField(out.data() + kTitleAt, tag.title.data(), kFieldWidth);
  CopyTagField(out.data() + kArtistAt, tag.artist.data(), kFieldWidth);
  CopyTagField(out.data() + kAlbumAt, tag.album.data(), kFieldWidth);
  std::string year = std::to_string(tag.year);
  std::memcpy(out.data() + kYearAt, year.data(), std::min<std::size_t>(year.size(), 4));
  CopyTagField(out.data() + kCommentAt, tag.comment.data(), kFieldWidth);
  // Bytes 125 and 126 overwrite the comment's last two, so at most 28 of its bytes survive.
  out[125] = 0;
  // A parsed track of 200 is held as -56; the mask turns it back into 200.
  out[126] = static_cast<char>(tag.track & 0xFF);
  out[127] = static_cast<char>(tag.genre);
  Id3v1Block block{};
  std::memcpy(block.data(), out.data(), kId3v1Size);
  return block;
}

std::string_view TagFieldText(const std::array<char, 31>& field) {
  return std::string_view(field.data(), ::strnlen(field.data(), field.size()));
}

}  // namespace audioinfo
