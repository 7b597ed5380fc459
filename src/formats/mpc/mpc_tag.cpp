#include "formats/mpc/mpc_tag.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::size_t kTitleAt = 3, kArtistAt = 33, kAlbumAt = 63, kYearAt = 93, kCommentAt = 97;
constexpr std::size_t kGenreAt = 127;

// The first bytes of a text that fit the field, the rest zero; the field's
// last byte stays the terminator.
template <std::size_t N>
void FillField(std::array<char, N>& field, std::string_view text) {
  field.fill(0);
  std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

template <std::size_t N>
void PutField(Id3v1Block& block, std::size_t at, const std::array<char, N>& field, std::size_t width) {
  std::memcpy(block.data() + at, field.data(), width);
}

}  // namespace

void FillMpcTagFields(const AudioState& state, MpcTagFields& tag) {
  FillField(tag.title, ToAnsi(state.infoTitle));
  FillField(tag.artist, ToAnsi(state.infoArtist));
  FillField(tag.album, ToAnsi(state.infoAlbum));
  FillField(tag.comment, ToAnsi(state.infoComments));
  // A year of more than four characters keeps its first four.
  FillField(tag.year, std::to_string(state.infoYear));
  tag.track = static_cast<std::uint8_t>(state.infoTrack & 0xFF);
  tag.genre = static_cast<std::uint8_t>(state.infoGenre & 0xFF);
}

Id3v1Block BuildMpcTag(const MpcTagFields& tag) {
  Id3v1Block block{};
  std::memcpy(block.data(), "TAG", 3);
  PutField(block, kTitleAt, tag.title, 30);
  PutField(block, kArtistAt, tag.artist, 30);
  PutField(block, kAlbumAt, tag.album, 30);
  PutField(block, kYearAt, tag.year, 4);
  if (tag.track != 0) {
    PutField(block, kCommentAt, tag.comment, 28);
    block[kCommentAt + 28] = 0;
    block[kCommentAt + 29] = tag.track;
  } else {
    PutField(block, kCommentAt, tag.comment, 30);
  }
  block[kGenreAt] = tag.genre;
  return block;
}

int WriteMpcTag(File& file, const MpcStreamInfo& info) {
  const std::int64_t length = file.Size();
  // A tag after a header shorter than its 12 bytes would become part of it.
  if (length < static_cast<std::int64_t>(kMpcHeaderBytes)) return -1;
  const Id3v1Block block = BuildMpcTag(info.tag);

  // The new tag goes over the old one, so the file is never without a tag
  // and its length does not change; without one it is appended.
  if (auto at = FindMpcTag(file, length)) {
    Id3v1Block old{};
    if (file.ReadAt(*at, old.data(), old.size()) != static_cast<std::int64_t>(old.size())) return -1;
    if (file.WriteAt(*at, block.data(), block.size())) return 0;
    file.WriteAt(*at, old.data(), old.size());
    return -1;
  }
  if (file.WriteAt(length, block.data(), block.size())) return 0;
  // Whatever part of the tag reached the file goes again.
  file.Truncate(length);
  return -1;
}

int WriteMpcTag(const Path& path, const MpcStreamInfo& info) {
  auto file = File::Open(path, File::Access::ReadWrite);
  if (!file) return -1;
  int result = WriteMpcTag(*file, info);
  if (!file->Close()) return -1;
  return result;
}

}  // namespace audioinfo
