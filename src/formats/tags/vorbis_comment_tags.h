// Vorbis comments in the tag model: every comment as a native entry (keys
// as stored, a repeated key's values in file order under one entry), the
// pictures comments carry (METADATA_BLOCK_PICTURE, a base64 FLAC picture;
// the older COVERART, a base64 image, with its COVERARTMIME), and the
// comments a save writes for the keys and pictures the host changed.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/tags.h"

namespace audioinfo {

// The key of a comment (before its first '='); none without a '='.
std::optional<std::string_view> VorbisCommentKey(std::string_view entry);

// Whether a comment's key is one of the picture keys (METADATA_BLOCK_PICTURE,
// COVERART, COVERARTMIME): those are pictures, never entries.
bool IsPictureCommentKey(std::string_view key);

// The text entries of comments, in file order (values as UTF-8: a value
// that is not UTF-8 is read in the code page).
TagList VorbisCommentEntries(std::span<const std::string_view> entries);

// A picture a comment holds, with its image, and the comment's index.
struct CommentPicture {
  Picture picture;
  std::size_t entry = 0;
  std::optional<std::size_t> mimeEntry;  // a COVERART's COVERARTMIME
};
// The pictures of comments, in file order; a comment whose value does not
// decode is no picture (and stays as it is).
std::vector<CommentPicture> VorbisCommentPictures(std::span<const std::string_view> entries);

// Readers: the entries and pictures into the state's tag model.
void ReadVorbisCommentTags(std::span<const std::string_view> entries, AudioState& state);

// The comment that holds a picture: METADATA_BLOCK_PICTURE=<base64>. None
// when the picture does not fit the structure.
std::optional<std::string> PictureComment(const Picture& picture, std::span<const std::uint8_t> image);

// Writers: the comments once the keys the save's edits name as changed are
// written from the state (each key's comments dropped, its values where the
// first stood, else at the end); every other comment as it is. Nothing
// changes unless the state's tag is Vorbis comments.
std::vector<std::string> WithVorbisTagEdits(std::vector<std::string> entries, const AudioState& state);

// Where a save puts pictures.
enum class PictureHome {
  Untouched,  // the picture comments stay as they are
  Comments,   // written as METADATA_BLOCK_PICTURE comments (Ogg codecs)
  Elsewhere,  // the picture comments go: the pictures are written outside the comments (FLAC blocks)
};

// Writers: the comments with the state's pictures, when the save's edits
// say they changed. A picture of the read whose fields are unchanged keeps
// its comment's bytes. None when a picture's image can't be had.
std::optional<std::vector<std::string>> WithVorbisPictureEdits(std::vector<std::string> entries,
                                                               const AudioState& state, PictureHome home);

}  // namespace audioinfo
