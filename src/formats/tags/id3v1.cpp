/*
 * Turns the 128-byte ID3v1 block into field values and back. Parsing and building go through a
 * plain struct of 8-bit texts, and a second layer converts those to and from the UTF-16 values. An
 * update builds a fresh block, copies into the old one just the fields whose values changed, then
 * reads the result back to report what was lost.
 */
#include "formats/tags/id3v1.h"

#include <cstring>
#include <string>

#include "platform/text.h"

namespace audioinfo {
namespace {

// The fields lie back to back: 33 + 30 = 63, 93 + 4 = 97, and the comment's 30 bytes end at 127,
// the genre byte.
constexpr std::size_t kTitleAt = 3, kArtistAt = 33, kAlbumAt = 63, kYearAt = 93, kCommentAt = 97;
constexpr std::size_t kFieldWidth = 30;

const char* At(const Id3v1Block& block, std::size_t offset) {
  return reinterpret_cast<const char*>(block.data() + offset);
}

}  // namespace

void CopyTagField(char* destination, const char* source, std::size_t width) {
  std::size_t k = width;
  while (k > 0 && (source[k - 1] == ' ' || source[k - 1] == '\0')) --k;
  std::memcpy(destination, source, k);
  // Clears at least one byte even when all `width` bytes are text, so the destination is always
  // terminated.
  std::memset(destination + k, 0, width + 1 - k);
}

bool ParseId3v1(const Id3v1Block& block, Id3v1Tag& tag) {
  if (std::memcmp(block.data(), "TAG", 3) != 0) return false;
  CopyTagField(tag.title.data(), At(block, kTitleAt), kFieldWidth);
  CopyTagField(tag.artist.data(), At(block, kArtistAt), kFieldWidth);
  CopyTagField(tag.album.data(), At(block, kAlbumAt), kFieldWidth);
  tag.year = ParseLeadingInteger(std::string_view(At(block, kYearAt), 4));
  // A zero byte before a nonzero one marks a track number, which leaves the comment 28 bytes.
  // Otherwise both bytes belong to a 30-byte comment.
  bool isVersion11 = block[125] == 0 && block[126] != 0;
  if (isVersion11) {
    // Read as signed, so a byte of 200 gives -56, which Id3v1Values turns into 0.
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
  // The fields must be written in ascending order: each copy's terminator lands on the next
  // field's first byte, such as the title's on 33, and the next write replaces it.
  CopyTagField(out.data() + kTitleAt, tag.title.data(), kFieldWidth);
  CopyTagField(out.data() + kArtistAt, tag.artist.data(), kFieldWidth);
  CopyTagField(out.data() + kAlbumAt, tag.album.data(), kFieldWidth);
  std::string year = std::to_string(tag.year);
  std::memcpy(out.data() + kYearAt, year.data(), std::min<std::size_t>(year.size(), 4));
  CopyTagField(out.data() + kCommentAt, tag.comment.data(), kFieldWidth);
  // Ends the comment after 28 bytes, even when the track is 0.
  out[125] = 0;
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

namespace audioinfo {
namespace {

void CopyFirst30(std::array<char, 31>& field, std::u16string_view text) {
  const std::string bytes = ToAnsi(text);
  field.fill(0);
  // At most 30 of the 31 bytes are filled, so the last zero stays as terminator.
  std::memcpy(field.data(), bytes.data(), std::min<std::size_t>(bytes.size(), kFieldWidth));
}

void CopyRange(Id3v1Block& to, const Id3v1Block& from, std::size_t at, std::size_t count) {
  std::memcpy(to.data() + at, from.data() + at, count);
}

void NoteLoss(Diagnostics& diagnostics, const char* field, const std::string& wanted, const std::string& kept) {
  diagnostics.Note("id3v1-field-lost", -1, [&] {
    return std::string("ID3v1 can't hold the whole ") + field + " \"" + wanted + "\": it keeps \"" + kept + "\"";
  });
}

}  // namespace

Id3Values Id3v1Values(const Id3v1Block& block) {
  Id3v1Tag tag;
  // The result can be ignored: without "TAG" the struct keeps its defaults, so the values are read
  // from empty texts and zeros.
  ParseId3v1(block, tag);
  Id3Values v;
  v.title = FromAnsi(TagFieldText(tag.title));
  v.artist = FromAnsi(TagFieldText(tag.artist));
  v.album = FromAnsi(TagFieldText(tag.album));
  v.comments = FromAnsi(TagFieldText(tag.comment));
  v.year = tag.year;
  v.track = tag.track > 0 ? tag.track : 0;
  v.genre = tag.genre;
  return v;
}

std::int16_t SelectedGenre(std::int32_t genre) {
  // Only the low 16 bits count: 65541 becomes 5, while 148 and 255 both give 12.
  auto low = static_cast<std::int16_t>(genre);
  return low < 0 || low > 147 ? std::int16_t{12} : low;
}

bool IsEmptyForId3v1(const Id3Values& v) {
  // The genre must be exactly 12 here; 0 is a genre of the table and counts as content.
  return v.title.empty() && v.artist.empty() && v.album.empty() && v.comments.empty() && v.track == 0 &&
         v.year == 0 && v.genre == 12;
}

Id3v1Block UpdateId3v1(const Id3v1Block* old, const Id3Values& v, Diagnostics& diagnostics) {
  Id3v1Tag tag;
  CopyFirst30(tag.title, v.title);
  CopyFirst30(tag.artist, v.artist);
  CopyFirst30(tag.album, v.album);
  CopyFirst30(tag.comment, v.comments);
  tag.year = v.year;
  tag.track = v.track;
  tag.genre = static_cast<std::uint8_t>(v.genre % 255);
  const Id3v1Block fresh = BuildId3v1(tag);
  Id3v1Block block = fresh;
  // An old block without "TAG" is treated like none, and the fresh block is used whole.
  if (old && std::memcmp(old->data(), "TAG", 3) == 0) {
    const Id3Values was = Id3v1Values(*old);
    block = *old;
    if (v.title != was.title) CopyRange(block, fresh, kTitleAt, kFieldWidth);
    if (v.artist != was.artist) CopyRange(block, fresh, kArtistAt, kFieldWidth);
    if (v.album != was.album) CopyRange(block, fresh, kAlbumAt, kFieldWidth);
    if (v.year != was.year) CopyRange(block, fresh, kYearAt, 4);
    // The comment and the track share the comment's last two bytes.
    if (v.comments != was.comments || v.track != was.track) CopyRange(block, fresh, kCommentAt, 30);
    // Compared as shown, not as stored: an old byte of 255 and a value of 12 both show as 12, so
    // the 255 stays.
    if (SelectedGenre(v.genre) != SelectedGenre(was.genre)) block[127] = fresh[127];
  }

  // Reading the finished block back catches each kind of loss in one way: a year of 12345 was
  // stored as "1234" and returns as 1234, a track of 300 returns as 44.
  const Id3Values kept = Id3v1Values(block);
  const struct {
    const char* name;
    const std::u16string& wanted;
    const std::u16string& kept;
  } texts[] = {{"title", v.title, kept.title},
               {"artist", v.artist, kept.artist},
               {"album", v.album, kept.album},
               {"comment", v.comments, kept.comments}};
  for (const auto& text : texts) {
    if (text.wanted != text.kept) NoteLoss(diagnostics, text.name, Utf16ToUtf8(text.wanted), Utf16ToUtf8(text.kept));
  }
  if (v.year != kept.year) NoteLoss(diagnostics, "year", std::to_string(v.year), std::to_string(kept.year));
  if (v.track != kept.track) NoteLoss(diagnostics, "track", std::to_string(v.track), std::to_string(kept.track));
  if (SelectedGenre(v.genre) != SelectedGenre(kept.genre)) {
    NoteLoss(diagnostics, "genre", std::to_string(v.genre), std::to_string(kept.genre));
  }
  return block;
}

}  // namespace audioinfo
